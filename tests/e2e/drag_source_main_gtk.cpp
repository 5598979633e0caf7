// A drag source for end-to-end tests: another program's window, at the
// screen's top-left corner, offering one link as text/uri-list and as text
// when dragged from. A test drives the drag with XTEST pointer input (press on
// this window, move onto the target, release), as a person drags a link from a
// browser. Prints "ready" once its window is on the screen and "finished
// <0|1>" (whether the target took the drop) when the drag ends; exits then.
//
//   drag_source [--text-only] LINK
//
// --text-only offers the link as text alone (as a dragged text selection is),
// not as a text/uri-list.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Which form of the link a target asked for.
enum Target : guint { kUriList = 1, kText = 2 };

std::string draggedLink;

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  if (info == kUriList) {
    const std::string list = draggedLink + "\r\n";
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(list.data()), static_cast<gint>(list.size()));
  } else {
    gtk_selection_data_set_text(data, draggedLink.c_str(), -1);
  }
}

gboolean OnDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  std::printf("finished 0\n");
  std::fflush(stdout);
  gtk_main_quit();
  return FALSE;
}

void OnDragEnd(GtkWidget*, GdkDragContext* context, gpointer) {
  // A drop the target took ends as a success; a failed one came through
  // OnDragFailed first.
  if (gdk_drag_drop_succeeded(context)) {
    std::printf("finished 1\n");
    std::fflush(stdout);
    gtk_main_quit();
  }
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool textOnly = argc == 3 && std::strcmp(argv[1], "--text-only") == 0;
  if (argc != 2 + (textOnly ? 1 : 0) || !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "usage: drag_source [--text-only] LINK (with a display)\n");
    return 2;
  }
  draggedLink = argv[argc - 1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 80);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("link"));
  gtk_container_add(GTK_CONTAINER(window), box);
  const GtkTargetEntry targets[] = {
      {const_cast<gchar*>("text/uri-list"), 0, kUriList},
      {const_cast<gchar*>("UTF8_STRING"), 0, kText},
      {const_cast<gchar*>("text/plain"), 0, kText},
  };
  const int skipped = textOnly ? 1 : 0;  // the uri-list comes first
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets + skipped, G_N_ELEMENTS(targets) - skipped,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
  g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
  g_signal_connect(box, "drag-failed", G_CALLBACK(OnDragFailed), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
