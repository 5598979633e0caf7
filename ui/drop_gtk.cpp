// What the GTK windows take from outside: drops of links and text, and the
// request to come to the front.
#include <gdk/gdkx.h>

#include "ui/form_gtk.h"

namespace plimsar {

namespace ui {

namespace {

// The targets a window takes, by preference; the info tells a uri-list.
enum DropTargetInfo : guint { kUriListTarget = 1, kTextTarget = 2 };
const GtkTargetEntry kDropTargets[] = {
    {const_cast<gchar*>("text/uri-list"), 0, kUriListTarget},
    {const_cast<gchar*>("UTF8_STRING"), 0, kTextTarget},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kTextTarget},
    {const_cast<gchar*>("text/plain"), 0, kTextTarget},
    {const_cast<gchar*>("STRING"), 0, kTextTarget},
};

}  // namespace

void GtkFormWindow::AcceptDrops() {
  if (!events_.dropped) return;
  gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, kDropTargets, G_N_ELEMENTS(kDropTargets),
                    GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  // The edit box would insert the text and a browser would open the link
  // itself: a drop anywhere goes to the window instead.
  for (auto& c : controls_) {
    if (c->inner_ && (GTK_IS_ENTRY(c->inner_) || WEBKIT_IS_WEB_VIEW(c->inner_))) gtk_drag_dest_unset(c->inner_);
  }
  g_signal_connect(window_, "drag-data-received", G_CALLBACK(&GtkFormWindow::OnDragDataReceived), this);
}

void GtkFormWindow::OnDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint info,
                                       guint, gpointer self) {
  auto* w = static_cast<GtkFormWindow*>(self);
  if (!w->exists_ || gtk_selection_data_get_length(data) <= 0) return;
  std::string utf8;
  if (info == kUriListTarget) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    utf8.assign(reinterpret_cast<const char*>(bytes), gtk_selection_data_get_length(data));
  } else if (guchar* text = gtk_selection_data_get_text(data)) {
    utf8 = reinterpret_cast<const char*>(text);
    g_free(text);
  }
  if (utf8.empty()) return;
  // The handler may fetch a page or open a dialog: it runs from the loop once
  // the drag source has been told the drop is done.
  w->drops_.emplace_back(TextOfUtf8(utf8), info == kUriListTarget);
  if (w->dropSource_ == 0) {
    w->dropSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkFormWindow::OnDropDelivery, w, nullptr);
  }
}

gboolean GtkFormWindow::OnDropDelivery(gpointer self) {
  auto* w = static_cast<GtkFormWindow*>(self);
  w->dropSource_ = 0;
  auto drops = std::move(w->drops_);
  w->drops_.clear();
  for (auto& [text, uriList] : drops) RaiseEvent(w->exists_, w->events_.dropped, text, uriList);
  return G_SOURCE_REMOVE;
}

void GtkFormWindow::BringToFront() {
  if (!exists_ || !gtk_widget_get_visible(window_)) return;
  // A time of the X server's, so that the window manager takes this for a
  // request of now and not an old one it may refuse.
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  const guint32 now = gdkWindow ? gdk_x11_get_server_time(gdkWindow) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(GTK_WINDOW(window_), now);
}

}  // namespace ui

}  // namespace plimsar
