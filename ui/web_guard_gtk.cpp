#include "ui/web_guard_gtk.h"

#include <string>

namespace plimsar {

namespace ui {

namespace {

// What a view remembers between a load and the check of its process.
struct ViewGuard {
  WebKitWebView* view = nullptr;  // not owned: the guard lives as long as the view
  std::string uri;                // the address (or base address) of the last load
  std::string html;               // the page of the last load, when it was one
  bool isHtml = false;            // the last load showed `html`
  unsigned pings = 0;             // the number of the last ping sent
  unsigned answered = 0;          // the number of the last ping answered
  guint check = 0;                // the pending check of the answer
};

// One ping on its way: the guard it belongs to and its number.
struct Ping {
  ViewGuard* guard;
  unsigned number;
};

constexpr char kGuardKey[] = "plimsar-view-guard";

// Makes the load `guard` remembers.
void Load(const ViewGuard& guard) {
  if (guard.isHtml) {
    webkit_web_view_load_html(guard.view, guard.html.c_str(), guard.uri.c_str());
  } else {
    webkit_web_view_load_uri(guard.view, guard.uri.c_str());
  }
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Before the destination is decided, so nothing is created or replaced.
  webkit_download_cancel(download);
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // A page never keeps the view from going to the next address.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    default:
      break;  // an alert needs no answer; a prompt answers null, as when cancelled
  }
  return TRUE;
}

gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  webkit_file_chooser_request_cancel(request);
  return TRUE;
}

gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean ClearView(gpointer view) {
  // A page that paints: an empty document may leave the old frame on screen.
  constexpr char kBlank[] = "<!DOCTYPE html><html><body style=\"background:#fff\"></body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kBlank, nullptr);
  return G_SOURCE_REMOVE;
}

void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // The view stays and the next load starts a fresh process. A ping still on
  // its way is answered by the end itself.
  auto* guard = static_cast<ViewGuard*>(g_object_get_data(G_OBJECT(view), kGuardKey));
  if (guard) guard->answered = guard->pings;
  // A page ended for its memory, or crashed, is cleared rather than left as
  // its last frame, which would look like a hung player. Loaded once WebKit
  // is done with the ended process: a load from inside this signal can be lost.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    g_idle_add_full(G_PRIORITY_DEFAULT, &ClearView, g_object_ref(view), &g_object_unref);
  }
}

void FreeGuard(gpointer data) {
  auto* guard = static_cast<ViewGuard*>(data);
  if (guard->check) g_source_remove(guard->check);
  delete guard;
}

void OnPingAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* ping = static_cast<Ping*>(data);
  // Any result counts, an error included: the process answered. The pending
  // task holds the view, so its guard is still there.
  webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (ping->number > ping->guard->answered) ping->guard->answered = ping->number;
  delete ping;
}

gboolean OnCheckAnswer(gpointer data) {
  auto* guard = static_cast<ViewGuard*>(data);
  guard->check = 0;
  if (guard->answered < guard->pings) {
    // The page holds its process (an endless script, a loop of dialogs): end it
    // and load the address in a fresh one.
    guard->answered = guard->pings;
    webkit_web_view_terminate_web_process(guard->view);
    Load(*guard);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

WebKitWebContext* NewGuardedWebContext() {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, kWebProcessMemoryLimitMb);
  // Past the whole limit the process is ended, checked every second.
  webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
  webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
  auto* context = static_cast<WebKitWebContext*>(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  g_signal_connect(context, "download-started", G_CALLBACK(&OnDownloadStarted), nullptr);
  return context;
}

GtkWidget* NewGuardedWebView(WebKitWebContext* context) {
  GtkWidget* widget = webkit_web_view_new_with_context(context);
  auto* guard = new ViewGuard;
  guard->view = WEBKIT_WEB_VIEW(widget);
  g_object_set_data_full(G_OBJECT(widget), kGuardKey, guard, &FreeGuard);
  g_signal_connect(widget, "script-dialog", G_CALLBACK(&OnScriptDialog), nullptr);
  g_signal_connect(widget, "print", G_CALLBACK(&OnPrint), nullptr);
  g_signal_connect(widget, "run-file-chooser", G_CALLBACK(&OnFileChooser), nullptr);
  g_signal_connect(widget, "permission-request", G_CALLBACK(&OnPermission), nullptr);
  g_signal_connect(widget, "web-process-terminated", G_CALLBACK(&OnProcessTerminated), nullptr);
  return widget;
}

void LoadGuarded(WebKitWebView* view, const char* uri, const char* html) {
  auto* guard = static_cast<ViewGuard*>(g_object_get_data(G_OBJECT(view), kGuardKey));
  if (guard == nullptr) {
    ViewGuard once;
    once.view = view;
    once.uri = uri;
    once.isHtml = html != nullptr;
    if (html) once.html = html;
    Load(once);
    return;
  }
  const bool shown = webkit_web_view_get_uri(view) != nullptr;
  guard->uri = uri;
  guard->isHtml = html != nullptr;
  guard->html = html ? html : "";
  if (!shown) {
    // Nothing shown yet: no page can hold the process.
    Load(*guard);
    return;
  }
  // The ping goes first, so the page shown now answers it: a question only
  // the web process's main thread answers, and no script of ours runs there.
  webkit_web_view_can_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY, nullptr, &OnPingAnswered,
                                              new Ping{guard, ++guard->pings});
  Load(*guard);
  if (guard->check == 0) guard->check = g_timeout_add(kWebProcessAnswerMs, &OnCheckAnswer, guard);
}

}  // namespace ui

}  // namespace plimsar
