#include "ui/toolkit_gtk.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "text/codepage.h"
#include "ui/form_gtk.h"
#include "ui/hotkeys_gtk.h"
#include "ui/web_guard_gtk.h"

namespace plimsar {

namespace ui {

std::string Utf8Of(std::string_view text) { return FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, text)); }

Text TextOfUtf8(std::string_view utf8) { return Utf8ToGbk(utf8); }

GtkToolkit::GtkToolkit() {
  // System-wide hotkeys are X key grabs: on a Wayland desktop the program runs
  // through XWayland.
  gdk_set_allowed_backends("x11");
  ready_ = gtk_init_check(nullptr, nullptr) && GDK_IS_X11_DISPLAY(gdk_display_get_default());
  if (!ready_) return;
  hotkeys_ = std::make_unique<GlobalHotkeys>([this](const void* owner, int id) {
    for (auto& w : windows_) {
      if (w.get() == owner) w->RaiseHotkey(id);
    }
  });
  // A desktop ending its session sends these: handled in the main loop (GLib
  // turns the signal into a wake-up), never inside the signal handler.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) endSignalSources_.push_back(g_unix_signal_add(signal, &OnEndSignal, this));
}

gboolean GtkToolkit::OnEndSignal(gpointer data) {
  static_cast<GtkToolkit*>(data)->CloseEverything();
  return G_SOURCE_CONTINUE;
}

void GtkToolkit::CloseEverything() {
  ending_ = true;
  // An open box is closed as by its close box, and each window goes as by
  // its own: every window's destroying notification runs as usual.
  if (messageBox_) gtk_dialog_response(GTK_DIALOG(messageBox_), GTK_RESPONSE_DELETE_EVENT);
  bool any = false;
  for (auto& w : windows_) {
    if (!w->exists_) continue;
    w->RequestDestroy();
    any = true;
  }
  if (!any) PostQuit(0);
}

GtkToolkit::~GtkToolkit() {
  for (guint source : endSignalSources_) g_source_remove(source);
  calls_->Close();
  // Windows still open go without notifications: the program is ending.
  for (auto& w : windows_) {
    w->Silence();
    w->Destroy(false);
  }
  hotkeys_.reset();
  windows_.clear();
  if (webContext_) g_object_unref(webContext_);
}

void* GtkToolkit::WebContext() {
  if (!webContext_) {
    webContext_ = NewGuardedWebContext();
  }
  return webContext_;
}

GtkFormWindow& GtkToolkit::Create(const WindowForm& form, WindowEvents events) {
  windows_.push_back(std::make_unique<GtkFormWindow>(*this, form, std::move(events)));
  GtkFormWindow& w = *windows_.back();
  w.Build();
  w.RaiseLoadNotifications();
  return w;
}

Window* GtkToolkit::Load(const WindowForm& form, WindowEvents events) {
  GtkFormWindow& w = Create(form, std::move(events));
  if (w.exists_ && form.visible) w.Show();
  return &w;
}

void GtkToolkit::LoadDialog(const WindowForm& form, WindowEvents events) {
  GtkFormWindow& w = Create(form, std::move(events));
  std::vector<std::pair<GtkFormWindow*, bool>> others;
  for (auto& o : windows_) {
    if (o.get() == &w || !o->exists_) continue;
    others.emplace_back(o.get(), gtk_widget_get_sensitive(o->window_) != FALSE);
    o->SetEnabled(false);
  }
  if (w.exists_) w.Show();
  while (w.exists_ && !quitPending_) g_main_context_iteration(nullptr, TRUE);
  for (auto& [o, enabled] : others) {
    if (o->exists_) o->SetEnabled(enabled);
  }
  // The dialog went while the others could not take the activation: hand it
  // to the first that can.
  for (auto& [o, enabled] : others) {
    if (o->exists_ && gtk_widget_get_visible(o->window_) && gtk_widget_get_sensitive(o->window_)) {
      if (!gtk_window_is_active(GTK_WINDOW(o->window_))) gtk_window_present(GTK_WINDOW(o->window_));
      break;
    }
  }
}

bool GtkToolkit::AnyWindowExists() const {
  return std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w->exists_; });
}

void GtkToolkit::WindowDestroyed(GtkFormWindow&) {
  if (quitOnLastWindow_ && !AnyWindowExists()) PostQuit(0);
}

void GtkToolkit::PostQuit(int code) {
  quitPending_ = true;
  quitCode_ = code;
}

int GtkToolkit::RunMessageLoop() {
  while (!quitPending_) g_main_context_iteration(nullptr, TRUE);
  quitPending_ = false;
  return quitCode_;
}

int GtkToolkit::ShowMessageBox(std::string_view text, std::string_view title, int style) {
  // Task-modal: every window of the program is disabled while the box is open.
  GtkWindow* previous = nullptr;
  std::vector<std::pair<GtkFormWindow*, bool>> others;
  for (auto& w : windows_) {
    if (!w->exists_) continue;
    if (gtk_window_is_active(GTK_WINDOW(w->window_))) previous = GTK_WINDOW(w->window_);
    others.emplace_back(w.get(), gtk_widget_get_sensitive(w->window_) != FALSE);
    w->SetEnabled(false);
  }
  GtkMessageType type = GTK_MESSAGE_OTHER;
  switch (style & 0xF0) {
    case 0x10: type = GTK_MESSAGE_ERROR; break;     // MB_ICONSTOP
    case 0x20: type = GTK_MESSAGE_QUESTION; break;  // MB_ICONQUESTION
    case 0x30: type = GTK_MESSAGE_WARNING; break;   // MB_ICONEXCLAMATION
    case 0x40: type = GTK_MESSAGE_INFO; break;      // MB_ICONINFORMATION
    default: break;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                             Utf8Of(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), Utf8Of(title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  constexpr int kIdCancel = 2;
  // The button set and what closing the box answers (0: it cannot be closed).
  int closeAnswer = kIdOk;
  switch (style & 0x0F) {
    case 1:  // MB_OKCANCEL
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("确定").c_str(), kIdOk);
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("取消").c_str(), kIdCancel);
      closeAnswer = kIdCancel;
      break;
    case 3:  // MB_YESNOCANCEL
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("是(Y)").c_str(), kIdYes);
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("否(N)").c_str(), kIdNo);
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("取消").c_str(), kIdCancel);
      closeAnswer = kIdCancel;
      break;
    case 4:  // MB_YESNO
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("是(Y)").c_str(), kIdYes);
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("否(N)").c_str(), kIdNo);
      gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
      closeAnswer = 0;
      break;
    default:  // MB_OK
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8Of("确定").c_str(), kIdOk);
      break;
  }
  // A message box is a fixed window: no resizing, no minimize or maximize
  // button; a box that cannot be closed has no close box either.
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_widget_realize(dialog);
  SetWindowActions(dialog, {false, false, false, closeAnswer != 0});
  int answer = 0;
  void* outerBox = messageBox_;
  messageBox_ = dialog;
  for (;;) {
    // The program is being ended: a box that cannot be closed answers No.
    if (ending_) answer = GTK_RESPONSE_DELETE_EVENT;
    else answer = gtk_dialog_run(GTK_DIALOG(dialog));
    if (answer > 0) break;
    if (answer == GTK_RESPONSE_DELETE_EVENT && closeAnswer == 0 && !ending_) continue;
    answer = closeAnswer != 0 ? closeAnswer : kIdNo;
    break;
  }
  messageBox_ = outerBox;
  gtk_widget_destroy(dialog);
  for (auto& [w, enabled] : others) {
    if (w->exists_) w->SetEnabled(enabled);
  }
  // Typing goes on in the window that was active before the box.
  for (auto& [w, enabled] : others) {
    if (w->exists_ && GTK_WINDOW(w->window_) == previous && gtk_widget_get_visible(w->window_) && enabled) {
      gtk_window_present(previous);
    }
  }
  return answer;
}

void GtkToolkit::OpenWithShell(std::string_view address) {
  std::string uri = Utf8Of(address);
  char* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return;
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme);
  g_free(scheme);
  if (!handler) return;
  GList uris = {const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GAppLaunchContext* context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default()));
  g_app_info_launch_uris(handler, &uris, context, nullptr);
  g_object_unref(context);
  g_object_unref(handler);
}

void GtkToolkit::InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) {
  auto* w = dynamic_cast<GtkFormWindow*>(&owner);
  if (!w || !w->exists_ || w->hotkeyIntercept_) return;
  w->hotkeyIntercept_ = std::move(onHotkey);
}

bool GtkToolkit::RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) {
  auto* w = dynamic_cast<GtkFormWindow*>(&owner);
  if (!w || !w->exists_ || !hotkeys_) return false;
  return hotkeys_->Register(w, id, modifiers, virtualKey);
}

void GtkToolkit::ExitProcess(int code) {
  if (ready_) gdk_display_flush(gdk_display_get_default());
  std::fflush(nullptr);
  _exit(code);
}

void GtkToolkit::PostToGuiThread(std::function<void()> call) {
  // The first call of a batch adds the idle source; it runs every call queued
  // by the time it runs. g_idle_add is safe from any thread.
  if (!calls_->Push(std::move(call))) return;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<PostedCalls>*>(data))->RunQueued();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<PostedCalls>(calls_),
      [](gpointer data) { delete static_cast<std::shared_ptr<PostedCalls>*>(data); });
}

void GtkToolkit::DispatchPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool GtkToolkit::DispatchUntil(const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds && !done(); ++i) {
    // A wake-up source bounds each wait.
    bool woke = false;
    guint tick = g_timeout_add(
        50,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &woke);
    g_main_context_iteration(nullptr, TRUE);
    if (!woke) g_source_remove(tick);
    DispatchPending();
  }
  return done();
}

void* GtkToolkit::ControlWidget(Window& window, std::string_view control) {
  auto* w = dynamic_cast<GtkFormWindow*>(&window);
  GtkFormControl* c = w ? w->Find(control) : nullptr;
  return c ? c->inner_ : nullptr;
}

Text GtkToolkit::FocusedControlName(Window& window) {
  auto* w = dynamic_cast<GtkFormWindow*>(&window);
  if (!w || !w->exists_) return Text();
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w->window_));
  for (auto& c : w->controls_) {
    if (focus && c->inner_ == focus) return c->Name();
  }
  return Text();
}

bool GtkToolkit::Settled(Window& window) {
  auto* w = dynamic_cast<GtkFormWindow*>(&window);
  return !w || w->Settled();
}

std::string GtkToolkit::BrowserLocation(Window& window, std::string_view control) {
  auto* w = dynamic_cast<GtkFormWindow*>(&window);
  GtkFormControl* c = w ? w->Find(control) : nullptr;
  if (!c || !c->inner_ || !WEBKIT_IS_WEB_VIEW(c->inner_)) return std::string();
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(c->inner_));
  return uri ? uri : "";
}


}  // namespace ui

}  // namespace plimsar
