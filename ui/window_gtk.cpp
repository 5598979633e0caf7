#include <gdk/gdkx.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <utility>

#include "ui/form_gtk.h"
#include "ui/form_layout.h"
#include "ui/hotkeys_gtk.h"

namespace plimsar {

namespace ui {

namespace {

// The screen's primary monitor.
GdkRectangle ScreenArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area = {0, 0, 1024, 768};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  return area;
}


bool ReadFrameProperty(unsigned long xid, GtkToolkit::Frame* frame) {
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  int status = XGetWindowProperty(xdisplay, xid, gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"),
                                  0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data;
  if (found) {
    const long* values = reinterpret_cast<const long*>(data);
    *frame = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
              static_cast<int>(values[3])};
  }
  if (data) XFree(data);
  return found;
}

bool WindowManagerSupports(const char* hint) {
  return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(), gdk_atom_intern(hint, FALSE));
}

// Waits for the window manager to give the window `xid` a decorated frame
// (sides not all 0), asking it first for an estimate when `request` (for a
// window not on the screen yet). A bounded wait: false when no frame came.
bool WaitForDecoratedFrame(unsigned long xid, bool request, GtkToolkit::Frame* frame) {
  GdkDisplay* display = gdk_display_get_default();
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  if (request) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    event.xclient.format = 32;
    XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }
  for (int round = 0; round < 500; ++round) {
    XSync(xdisplay, False);
    if (ReadFrameProperty(xid, frame) && !(*frame == GtkToolkit::Frame())) return true;
    g_usleep(1000);
  }
  return false;
}

}  // namespace

void SetWindowActions(GtkWidget* window, const WindowActions& actions) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (!gdkWindow) return;
  // Explicit sets: GDK_FUNC_ALL and GDK_DECOR_ALL would mean "all but these".
  int functions = GDK_FUNC_MOVE;
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
  if (actions.resize) {
    functions |= GDK_FUNC_RESIZE;
    decorations |= GDK_DECOR_RESIZEH;
  }
  if (actions.minimize) {
    functions |= GDK_FUNC_MINIMIZE;
    decorations |= GDK_DECOR_MINIMIZE;
  }
  if (actions.maximize) {
    functions |= GDK_FUNC_MAXIMIZE;
    decorations |= GDK_DECOR_MAXIMIZE;
  }
  if (actions.close) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdkWindow, GdkWMFunction(functions));
  gdk_window_set_decorations(gdkWindow, GdkWMDecoration(decorations));
}

std::vector<ScreenRect> MonitorWorkAreas() {
  std::vector<ScreenRect> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area = {};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

ScreenRect GtkFormWindow::OuterBounds() const {
  if (!exists_) return {};
  if (requestPending_ || !gtk_widget_get_mapped(window_)) return {outer_.x, outer_.y, outer_.width, outer_.height};
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  return {x - assumed_.left, y - assumed_.top, gdk_window_get_width(gdkWindow) + assumed_.left + assumed_.right,
          gdk_window_get_height(gdkWindow) + assumed_.top + assumed_.bottom};
}

void GtkFormWindow::ApplyActions() {
  // An undecorated window has no caption buttons to hide.
  if (border_ == Border::kNone) return;
  bool resizable = border_ == Border::kNormalResizable;
  SetWindowActions(window_, {resizable, form_.minimizeBox, form_.maximizeBox && resizable, true});
}

std::uintptr_t GtkFormWindow::NativeHandle() const {
  if (!exists_ || !gtk_widget_get_realized(window_)) return 0;
  return static_cast<std::uintptr_t>(gdk_x11_window_get_xid(gtk_widget_get_window(window_)));
}

void GtkFormWindow::Build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), Utf8Of(form_.caption).c_str());
  ApplyCss(window_, "window { background-color: " + CssColor(kFaceColor) + "; background-image: none; }");
  gtk_window_set_decorated(GTK_WINDOW(window_), border_ != Border::kNone);
  gtk_window_set_keep_above(GTK_WINDOW(window_), topmost_);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_PROPERTY_CHANGE_MASK | GDK_STRUCTURE_MASK |
                                     GDK_FOCUS_CHANGE_MASK);
  content_ = gtk_layout_new(nullptr, nullptr);
  gtk_widget_add_events(content_, GDK_BUTTON_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(window_), content_);
  gtk_widget_show(content_);

  GdkRectangle screen = ScreenArea();
  outer_ = {screen.x + (screen.width - form_.outerWidth) / 2, screen.y + (screen.height - form_.outerHeight) / 2,
            form_.outerWidth, form_.outerHeight};
  if (form_.placement) {
    ScreenRect placed = FitOnWorkAreas(*form_.placement, MonitorWorkAreas());
    outer_ = {placed.left, placed.top, placed.width, placed.height};
  }
  assumed_ = ExpectedFrame();
  clientWidth_ = std::max(outer_.width - assumed_.left - assumed_.right, 1);
  clientHeight_ = std::max(outer_.height - assumed_.top - assumed_.bottom, 1);
  gtk_window_set_default_size(GTK_WINDOW(window_), clientWidth_, clientHeight_);
  gtk_window_move(GTK_WINDOW(window_), outer_.x, outer_.y);
  exists_ = true;

  for (const ControlForm& c : form_.controls) controls_.push_back(std::make_unique<GtkFormControl>(*this, c));
  // Parents first; a parent that is not a group box or picture box of the form
  // means the window. Each parent's children go in back to front.
  std::vector<bool> made(controls_.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t k = controls_.size(); k-- > 0;) {
      if (made[k]) continue;
      GtkFormControl& c = *controls_[k];
      GtkWidget* parent = content_;
      GtkFormControl* p = c.form_.parent.empty() ? nullptr : Find(c.form_.parent);
      if (p && p != &c && p->IsPanel()) {
        if (!p->inner_) continue;
        parent = p->inner_;
      }
      c.Build(parent);
      made[k] = true;
      progress = true;
    }
  }

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkFormWindow::OnDelete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkFormWindow::OnConfigure), this);
  g_signal_connect(window_, "property-notify-event", G_CALLBACK(&GtkFormWindow::OnProperty), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkFormWindow::OnFocusIn), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&GtkFormWindow::OnMapped), this);
  g_signal_connect_after(window_, "draw", G_CALLBACK(&GtkFormWindow::OnWindowDrawn), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(&GtkFormWindow::OnPress), this);
  g_signal_connect(content_, "draw", G_CALLBACK(&GtkFormWindow::OnContentDraw), this);
  g_signal_connect(content_, "size-allocate", G_CALLBACK(&GtkFormWindow::OnContentAllocated), this);

  g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkFormWindow::OnKey), this);

  AcceptDrops();
  gtk_widget_realize(window_);
  ApplyActions();
  Restack();
  if (border_ == Border::kNormalFixed) SetFixedSizeHints(clientWidth_, clientHeight_);
  if (border_ != Border::kNone && LearnFrame(true)) {
    assumed_ = ExpectedFrame();
    clientWidth_ = std::max(outer_.width - assumed_.left - assumed_.right, 1);
    clientHeight_ = std::max(outer_.height - assumed_.top - assumed_.bottom, 1);
    gtk_window_set_default_size(GTK_WINDOW(window_), clientWidth_, clientHeight_);
    if (border_ == Border::kNormalFixed) SetFixedSizeHints(clientWidth_, clientHeight_);
  }
  // The keyboard goes to the form's initial control, else to the first
  // control of the form that takes it.
  auto takes = [](const GtkFormControl* c) {
    return c && c->inner_ && c->visible_ &&
           (c->form_.kind == ControlKind::kEdit || c->form_.kind == ControlKind::kPushButton ||
            c->form_.kind == ControlKind::kStyledButton);
  };
  GtkFormControl* initial = form_.initialFocus.empty() ? nullptr : Find(form_.initialFocus);
  for (auto it = controls_.begin(); !takes(initial) && it != controls_.end(); ++it) initial = it->get();
  if (takes(initial)) gtk_window_set_focus(GTK_WINDOW(window_), initial->inner_);
}

bool GtkFormWindow::LearnFrame(bool beforeShow) {
  int slot = FrameSlot();
  if (border_ == Border::kNone || toolkit_.frameKnown_[slot]) return false;
  if (!WindowManagerSupports("_NET_FRAME_EXTENTS")) return false;
  bool request = beforeShow || !gtk_widget_get_mapped(window_);
  if (request && !WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS")) return false;
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  GtkToolkit::Frame frame;
  if (!WaitForDecoratedFrame(gdk_x11_window_get_xid(gdkWindow), request, &frame)) return false;
  toolkit_.knownFrames_[slot] = frame;
  toolkit_.frameKnown_[slot] = true;
  return true;
}

void GtkFormWindow::Restack() {
  // Back to front: each window raised goes on top of its siblings.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    if ((*it)->outer_) gtk_widget_realize((*it)->outer_);
  }
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    GtkWidget* outer = (*it)->outer_;
    if (outer && gtk_widget_get_realized(outer)) gdk_window_raise(gtk_widget_get_window(outer));
  }
}

void GtkFormWindow::RaiseLoadNotifications() {
  RaiseEvent(exists_, events_.attached, *this);
  loading_ = false;
  Raise(events_.created);
  if (!exists_) return;
  lastX_ = outer_.x;
  lastY_ = outer_.y;
  Raise(events_.moved);
  if (!exists_) return;
  reportedWidth_ = clientWidth_;
  reportedHeight_ = clientHeight_;
  Raise(events_.sizeChanged);
}

void GtkFormWindow::Show() {
  if (!exists_) return;
  if (!gtk_widget_get_visible(window_)) {
    gtk_window_move(GTK_WINDOW(window_), outer_.x, outer_.y);
    requestPending_ = true;
  }
  // Without a window manager nobody gives a newly mapped window the keyboard:
  // it takes it itself once mapped.
  focusWhenMapped_ = !WindowManagerSupports("_NET_ACTIVE_WINDOW");
  gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
}

void GtkFormWindow::Destroy(bool notify) {
  if (!exists_) return;
  if (notify) Raise(events_.destroying);
  if (!exists_) return;
  exists_ = false;
  if (destroySource_) g_source_remove(destroySource_);
  if (firstActivationSource_) g_source_remove(firstActivationSource_);
  if (allocatedSource_) g_source_remove(allocatedSource_);
  if (dropSource_) g_source_remove(dropSource_);
  destroySource_ = firstActivationSource_ = allocatedSource_ = dropSource_ = 0;
  if (toolkit_.hotkeys_) toolkit_.hotkeys_->UnregisterOwner(this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  for (auto& c : controls_) {
    if (c->inner_) g_signal_handlers_disconnect_by_data(c->inner_, c.get());
  }
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  window_ = content_ = nullptr;
  for (auto& c : controls_) c->Forget();
  if (notify) toolkit_.WindowDestroyed(*this);
}

bool GtkFormWindow::ReadFrame(GtkToolkit::Frame* frame) const {
  if (!gtk_widget_get_mapped(window_)) return false;
  if (!WindowManagerSupports("_NET_FRAME_EXTENTS")) {
    *frame = GtkToolkit::Frame();  // no window manager draws frames
    return true;
  }
  return ReadFrameProperty(gdk_x11_window_get_xid(gtk_widget_get_window(window_)), frame);
}

void GtkFormWindow::SetFixedSizeHints(int width, int height) {
  // A fixed border is a client size whose least and greatest sizes are one:
  // the window manager then leaves the sizing handles off. GTK sends the hints
  // with each resize it asks for; the window manager hears of them at once too,
  // before the frame changes.
  GdkGeometry fixed = {};
  fixed.min_width = fixed.max_width = std::max(width, 1);
  fixed.min_height = fixed.max_height = std::max(height, 1);
  auto hints = GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &fixed, hints);
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window_)) gdk_window_set_geometry_hints(gdkWindow, &fixed, hints);
}

void GtkFormWindow::ApplyOuter() {
  // An allocation not yet reported is superseded by this request.
  if (allocatedSource_) g_source_remove(allocatedSource_);
  allocatedSource_ = 0;
  int width = std::max(outer_.width - assumed_.left - assumed_.right, 1);
  int height = std::max(outer_.height - assumed_.top - assumed_.bottom, 1);
  if (border_ == Border::kNormalFixed) {
    SetFixedSizeHints(width, height);
  } else {
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, nullptr, GdkWindowHints(0));
    // The window manager forgets a fixed size before the resize arrives.
    GdkGeometry none = {};
    gdk_window_set_geometry_hints(gtk_widget_get_window(window_), &none, GdkWindowHints(0));
  }
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  gtk_window_move(GTK_WINDOW(window_), outer_.x, outer_.y);
  requestPending_ = gtk_widget_get_mapped(window_);
  if (requestPending_) {
    // Straight to the window manager as well: GTK holds a resize back while it
    // waits for the answer to an earlier one. With north-west gravity the
    // position is that of the frame.
    gdk_window_move_resize(gtk_widget_get_window(window_), outer_.x, outer_.y, width, height);
  }
  ClientSizeIs(width, height);
}

bool GtkFormWindow::AtRequestedPlace() const {
  // Without a window manager nobody moves the window but us.
  if (!WindowManagerSupports("_NET_FRAME_EXTENTS")) return true;
  // Until the window manager has framed the window it will still move it.
  GtkToolkit::Frame frame;
  if (!ReadFrame(&frame) || !(frame == assumed_)) return false;
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window_), &x, &y);
  return x - assumed_.left == outer_.x && y - assumed_.top == outer_.y;
}

void GtkFormWindow::SyncOuter() {
  if (requestPending_ || !gtk_widget_get_mapped(window_)) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  outer_ = {x - assumed_.left, y - assumed_.top,
            gdk_window_get_width(gdkWindow) + assumed_.left + assumed_.right,
            gdk_window_get_height(gdkWindow) + assumed_.top + assumed_.bottom};
}

void GtkFormWindow::ClientSizeIs(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  RaiseSizeIfChanged();
}

void GtkFormWindow::RaiseSizeIfChanged() {
  if (!exists_ || loading_) return;
  if (clientWidth_ == reportedWidth_ && clientHeight_ == reportedHeight_) return;
  reportedWidth_ = clientWidth_;
  reportedHeight_ = clientHeight_;
  Raise(events_.sizeChanged);
}

void GtkFormWindow::SetBorder(Border border) {
  if (!exists_ || border == border_) return;
  SyncOuter();
  border_ = border;
  assumed_ = ExpectedFrame();
  if (border == Border::kNormalFixed) SetFixedSizeHints(clientWidth_, clientHeight_);
  gtk_window_set_decorated(GTK_WINDOW(window_), border != Border::kNone);
  keepOuterOnFrameChange_ = true;
  // Decorating again asks for every decoration: the form's say otherwise.
  ApplyActions();
  if (LearnFrame(false)) assumed_ = ExpectedFrame();
  ApplyOuter();
}

void GtkFormWindow::MaybeFirstActivated() {
  if (firstActivationDone_ || !drawn_ || !activated_ || loading_ || !exists_) return;
  firstActivationDone_ = true;
  firstActivationSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkFormWindow::OnFirstActivation, this, nullptr);
}

void GtkFormWindow::PaintTransparentLabels(cairo_t* cr, const Text& parent) {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    GtkFormControl& c = **it;
    if (c.form_.kind != ControlKind::kTransparentLabel || c.form_.parent != parent || !c.visible_) continue;
    cairo_save(cr);
    cairo_rectangle(cr, c.left_, c.top_, c.width_, c.height_);
    cairo_clip(cr);
    cairo_translate(cr, c.left_, c.top_);
    // One line: the text is never wrapped.
    DrawText(cr, Utf8Of(c.text_), c.form_.font, Resolve(c.form_.textColor, kTextColor), c.width_, false);
    cairo_restore(cr);
  }
}

gboolean GtkFormWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkFormWindow*>(data)->RequestDestroy();
  return TRUE;
}

gboolean GtkFormWindow::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (!self->exists_) return FALSE;
  GtkToolkit::Frame frame;
  // A frame that does not fit the border is the window manager still catching
  // up with a border change.
  bool fits = self->ReadFrame(&frame) && (frame == GtkToolkit::Frame()) == (self->border_ == Border::kNone);
  if (fits && !self->requestPending_ && !(frame == self->assumed_)) {
    if (!self->keepOuterOnFrameChange_) {
      // The window manager changed the frame itself (a maximized window loses
      // its sides): the client area is what it made it.
      self->assumed_ = frame;
    } else {
      // The window manager's frame is not the one assumed: keep the outer
      // rectangle with the real frame.
      if (self->border_ != Border::kNone) self->toolkit_.knownFrames_[self->FrameSlot()] = frame;
      self->assumed_ = frame;
      self->ApplyOuter();
      return FALSE;
    }
  }
  if (fits && !self->requestPending_ && frame == self->assumed_) self->keepOuterOnFrameChange_ = false;
  GdkWindow* gdkWindow = gtk_widget_get_window(self->window_);
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  int width = gdk_window_get_width(gdkWindow);
  int height = gdk_window_get_height(gdkWindow);
  if (self->requestPending_ && width == self->clientWidth_ && height == self->clientHeight_ &&
      self->AtRequestedPlace()) {
    self->requestPending_ = false;
  }
  self->SyncOuter();
  x -= self->assumed_.left;
  y -= self->assumed_.top;
  // No move to report while the frame does not fit the border yet (the window
  // manager still taking the window over) or our own request is on its way.
  bool placed = (fits || !WindowManagerSupports("_NET_FRAME_EXTENTS")) && !self->requestPending_;
  if (placed && (x != self->lastX_ || y != self->lastY_)) {
    self->lastX_ = x;
    self->lastY_ = y;
    self->Raise(self->events_.moved);
  }
  return FALSE;
}

gboolean GtkFormWindow::OnProperty(GtkWidget* widget, GdkEventProperty* event, gpointer data) {
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) OnConfigure(widget, nullptr, data);
  return FALSE;
}

gboolean GtkFormWindow::OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  self->activated_ = true;
  self->MaybeFirstActivated();
  return FALSE;
}

gboolean GtkFormWindow::OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (self->focusWhenMapped_ && self->exists_) {
    self->focusWhenMapped_ = false;
    gdk_window_focus(gtk_widget_get_window(self->window_), GDK_CURRENT_TIME);
  }
  return FALSE;
}

gboolean GtkFormWindow::OnWindowDrawn(GtkWidget*, cairo_t*, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (!self->drawn_) {
    self->drawn_ = true;
    self->MaybeFirstActivated();
  }
  return FALSE;
}

gboolean GtkFormWindow::OnContentDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) return FALSE;
  SetSourceColor(cr, kFaceColor);
  cairo_paint(cr);
  self->PaintTransparentLabels(cr, Text());
  return FALSE;
}

void GtkFormWindow::OnContentAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (!self->exists_ || !gtk_widget_get_mapped(self->window_)) return;
  bool requested = allocation->width == self->clientWidth_ && allocation->height == self->clientHeight_;
  // Until the window manager has carried out our request, other sizes are the
  // old ones still on their way.
  if (self->requestPending_ && !requested) return;
  if (requested && self->AtRequestedPlace()) self->requestPending_ = false;
  // Controls resized by the size-changed handlers while GTK is still
  // allocating would keep their old size on the screen: the notification
  // comes once the allocation is done.
  self->allocatedWidth_ = allocation->width;
  self->allocatedHeight_ = allocation->height;
  if (self->allocatedSource_ == 0) {
    self->allocatedSource_ =
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, &GtkFormWindow::OnAllocationDone, self, nullptr);
  }
}

gboolean GtkFormWindow::OnAllocationDone(gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  self->allocatedSource_ = 0;
  self->ClientSizeIs(self->allocatedWidth_, self->allocatedHeight_);
  return G_SOURCE_REMOVE;
}

gboolean GtkFormWindow::OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  if (!self->exists_ || !self->form_.dragAnywhere || event->type != GDK_BUTTON_PRESS || event->button != 1) {
    return FALSE;
  }
  // The edit box, the buttons and the browsers take their presses themselves.
  for (GtkWidget* w = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event)); w; w = gtk_widget_get_parent(w)) {
    if (GTK_IS_ENTRY(w) || GTK_IS_BUTTON(w) || WEBKIT_IS_WEB_VIEW(w)) return FALSE;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(self->window_), 1, static_cast<int>(event->x_root),
                             static_cast<int>(event->y_root), event->time);
  return TRUE;
}

gboolean GtkFormWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  // Esc acts as the close box where the form says so, else goes to the
  // window's own Esc handling when it has one.
  if (event->keyval != GDK_KEY_Escape || !self->exists_) return FALSE;
  if (self->form_.escapeCloses) {
    self->RequestDestroy();
    return TRUE;
  }
  if (!self->events_.escapePressed) return FALSE;
  self->Raise(self->events_.escapePressed);
  return TRUE;
}

gboolean GtkFormWindow::OnQueuedDestroy(gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  self->destroySource_ = 0;
  self->Destroy(true);
  return G_SOURCE_REMOVE;
}

gboolean GtkFormWindow::OnFirstActivation(gpointer data) {
  auto* self = static_cast<GtkFormWindow*>(data);
  self->firstActivationSource_ = 0;
  self->Raise(self->events_.firstActivated);
  return G_SOURCE_REMOVE;
}


}  // namespace ui

}  // namespace plimsar
