// The toolkit contract over the GTK toolkit: real windows on an X display with
// a window manager (openbox under Xvfb in the tests), driven with XTEST input
// and the window manager's close request, as a person drives them.
#include "ui/toolkit_contract.h"
#include "ui/toolkit_gtk.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace plimsar {

namespace ui {
namespace {

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

unsigned long KeysymOf(unsigned virtualKey) {
  switch (virtualKey) {
    case kKeyEnter: return XK_Return;
    case kKeyEscape: return XK_Escape;
    default: break;
  }
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
  return 0;
}

// The X window that has the input focus, or its top-level ancestor below the
// root.
::Window FocusedTopLevel() {
  Display* d = XDisplay();
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  ::Window root = DefaultRootWindow(d);
  if (focus == 0 || focus == 1 || focus == root) return 0;
  return focus;
}

bool IsSelfOrAncestor(::Window ancestor, ::Window w) {
  Display* d = XDisplay();
  // The focus window may be gone by the time it is asked about.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  bool found = false;
  for (int depth = 0; w != 0 && depth < 16 && !found; ++depth) {
    found = w == ancestor;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  return found;
}

// The pointer moved onto the middle of `widget`, a left press and release there
// once the widget's window is what is under the pointer (a window closed above
// it may still be on its way off the screen).
void ClickOn(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) {
    x += a.x;
    y += a.y;
  }
  Display* d = XDisplay();
  XTestFakeMotionEvent(d, -1, x + a.width / 2, y + a.height / 2, CurrentTime);
  XFlush(d);
  ::Window top = gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(widget)));
  GtkToolkit::DispatchUntil([&] {
    ::Window root = 0, under = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &under, &rootX, &rootY, &winX, &winY, &mask);
    return under != 0 && IsSelfOrAncestor(under, top);
  });
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

// _NET_FRAME_EXTENTS of `w` as the window manager set it; zeros when none.
void FrameOf(::Window w, long frame[4]) {
  frame[0] = frame[1] = frame[2] = frame[3] = 0;
  Display* d = XDisplay();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && count == 4) {
    for (int i = 0; i < 4; ++i) frame[i] = reinterpret_cast<long*>(data)[i];
  }
  if (data) XFree(data);
}

// A client message of type `type` about `w` to the window manager, with the
// five data values `data`.
void SendToWindowManager(::Window w, const char* type, std::initializer_list<long> data) {
  Display* d = XDisplay();
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, type, False);
  event.xclient.format = 32;
  int i = 0;
  for (long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(d);
}

// Whether the window is mapped on the screen where the window manager has
// carried out the toolkit's last request.
bool OnScreen(Window& window) {
  if (!window.Exists()) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(XDisplay(), static_cast<::Window>(window.NativeHandle()), &attributes)) return false;
  return attributes.map_state == IsViewable && GtkToolkit::Settled(window);
}

class GtkDriver : public ToolkitDriver {
 public:
  GtkDriver() : tk_(std::make_unique<GtkToolkit>()) {}
  ~GtkDriver() override {
    Unguard();
    tk_.reset();
    GtkToolkit::DispatchPending();
  }

  bool Ready() const { return tk_->Ready(); }
  Toolkit& Kit() override { return *tk_; }
  int ScreenWidth() override { return WidthOfScreen(DefaultScreenOfDisplay(XDisplay())); }
  int ScreenHeight() override { return HeightOfScreen(DefaultScreenOfDisplay(XDisplay())); }

  bool PumpUntil(const std::function<bool()>& done) override { return GtkToolkit::DispatchUntil(done); }

  void Later(std::function<void()> action) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(action)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void Click(Window& window, std::string_view control) override {
    // A person clicks what is on the screen: a window just loaded (a dialog
    // whose loop has only begun) may not be there yet.
    PumpUntil([&] { return OnScreen(window); });
    if (auto* widget = static_cast<GtkWidget*>(GtkToolkit::ControlWidget(window, control))) {
      // The control's own window: what the pointer lands on.
      ClickOn(gtk_widget_get_parent(widget) ? gtk_widget_get_parent(widget) : widget);
    }
  }

  void PressKey(unsigned virtualKey) override {
    Display* d = XDisplay();
    KeyCode code = XKeysymToKeycode(d, KeysymOf(virtualKey));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
  }

  // The window manager's close request (_NET_CLOSE_WINDOW), as its close box
  // sends it.
  void Close(Window& window) override {
    constexpr long kFromUser = 2;  // a request from a pager or the user
    SendToWindowManager(static_cast<::Window>(window.NativeHandle()), "_NET_CLOSE_WINDOW",
                        {CurrentTime, kFromUser, 0, 0, 0});
  }

  // The window manager's resize request (_NET_MOVERESIZE_WINDOW, sent as a
  // pager or the user sends it); its size is the client area's.
  void ResizeFromOutside(Window& window, int width, int height) override {
    PumpUntil([&] { return OnScreen(window); });
    ::Window xid = static_cast<::Window>(window.NativeHandle());
    long frame[4];  // left, right, top, bottom
    FrameOf(xid, frame);
    constexpr long kNorthWest = 1, kWidthAndHeight = (1 << 10) | (1 << 11), kFromUser = 2L << 12;
    SendToWindowManager(xid, "_NET_MOVERESIZE_WINDOW",
                        {kNorthWest | kWidthAndHeight | kFromUser, 0, 0, width - frame[0] - frame[1],
                         height - frame[2] - frame[3]});
  }

  // The window manager's maximize request (_NET_WM_STATE), as its maximize
  // button makes it.
  void Maximize(Window& window) override {
    PumpUntil([&] { return OnScreen(window); });
    Display* d = XDisplay();
    constexpr long kAdd = 1, kFromUser = 2;
    SendToWindowManager(static_cast<::Window>(window.NativeHandle()), "_NET_WM_STATE",
                        {kAdd, static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                         static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), kFromUser, 0});
  }

  void AnswerNextMessageBox(int answer, std::function<void()> whileOpen) override {
    AnswerWhenOpen(answer, std::move(whileOpen), 250);
  }

  void Guard(std::string awaited, std::function<void()> end) override {
    Unguard();
    guard_ = std::make_unique<GuardState>(GuardState{std::move(awaited), std::move(end)});
    guardSource_ = g_timeout_add_seconds(
        kLoopBoundSeconds,
        [](gpointer data) -> gboolean {
          auto* driver = static_cast<GtkDriver*>(data);
          driver->guardSource_ = 0;
          ADD_FAILURE() << "still waiting for " << driver->guard_->awaited << " after " << kLoopBoundSeconds
                        << " s: it was missed";
          // An open message box is answered with its first button.
          GList* all = gtk_window_list_toplevels();
          for (GList* l = all; l; l = l->next) {
            auto* w = static_cast<GtkWidget*>(l->data);
            if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_mapped(w)) gtk_dialog_response(GTK_DIALOG(w), kIdOk);
          }
          g_list_free(all);
          if (driver->guard_->end) driver->guard_->end();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void Unguard() override {
    if (guardSource_) g_source_remove(guardSource_);
    guardSource_ = 0;
    guard_.reset();
  }

  OuterRect Outer(Window& window) override {
    // What is on the screen once the window manager has done what it was asked.
    PumpUntil([&] { return GtkToolkit::Settled(window); });
    XSync(XDisplay(), False);
    ::Window xid = static_cast<::Window>(window.NativeHandle());
    Display* d = XDisplay();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, xid, &attributes)) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    long frame[4];  // left, right, top, bottom
    FrameOf(xid, frame);
    if (attributes.map_state != IsViewable) {
      // Not managed: the window sits where its frame will be.
      return {x, y, attributes.width + static_cast<int>(frame[0] + frame[1]),
              attributes.height + static_cast<int>(frame[2] + frame[3])};
    }
    return {x - static_cast<int>(frame[0]), y - static_cast<int>(frame[2]),
            attributes.width + static_cast<int>(frame[0] + frame[1]),
            attributes.height + static_cast<int>(frame[2] + frame[3])};
  }

  // The X window of the control's event box: what the screen shows.
  OuterRect ControlSeen(Window& window, std::string_view control) override {
    auto* widget = static_cast<GtkWidget*>(GtkToolkit::ControlWidget(window, control));
    GtkWidget* box = widget ? gtk_widget_get_parent(widget) : nullptr;
    GdkWindow* gdkWindow = box ? gtk_widget_get_window(box) : nullptr;
    XWindowAttributes attributes;
    if (!gdkWindow || !XGetWindowAttributes(XDisplay(), gdk_x11_window_get_xid(gdkWindow), &attributes)) return {};
    return {0, 0, attributes.width, attributes.height};
  }

  bool IsActive(Window& window) override {
    if (!window.Exists()) return false;
    ::Window focus = FocusedTopLevel();
    return focus != 0 && IsSelfOrAncestor(static_cast<::Window>(window.NativeHandle()), focus);
  }

  Text FocusedControl(Window& window) override { return GtkToolkit::FocusedControlName(window); }

 private:
  // Looks for the open message box while the box's loop runs; tries again a
  // little later while it is not on the screen yet.
  void AnswerWhenOpen(int answer, std::function<void()> whileOpen, int tries) {
    struct Pending {
      GtkDriver* driver;
      int answer;
      std::function<void()> whileOpen;
      int tries;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          GtkWidget* box = nullptr;
          GList* all = gtk_window_list_toplevels();
          for (GList* l = all; l; l = l->next) {
            auto* w = static_cast<GtkWidget*>(l->data);
            if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_mapped(w) && gtk_window_is_active(GTK_WINDOW(w))) box = w;
          }
          g_list_free(all);
          if (!box) {
            if (p->tries > 0) p->driver->AnswerWhenOpen(p->answer, std::move(p->whileOpen), p->tries - 1);
            return G_SOURCE_REMOVE;
          }
          if (p->whileOpen) p->whileOpen();
          if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), p->answer)) ClickOn(button);
          return G_SOURCE_REMOVE;
        },
        new Pending{this, answer, std::move(whileOpen), tries}, [](gpointer data) { delete static_cast<Pending*>(data); });
  }

  struct GuardState {
    std::string awaited;
    std::function<void()> end;
  };

  std::unique_ptr<GtkToolkit> tk_;
  std::unique_ptr<GuardState> guard_;
  guint guardSource_ = 0;
};

std::unique_ptr<ToolkitDriver> MakeGtkDriver() {
  if (!std::getenv("DISPLAY")) {
    ADD_FAILURE() << "no X display: these tests need one with a window manager (scripts/test.sh gives one)";
    return nullptr;
  }
  auto driver = std::make_unique<GtkDriver>();
  if (!driver->Ready()) {
    ADD_FAILURE() << "the X display cannot be opened";
    return nullptr;
  }
  return driver;
}

INSTANTIATE_TEST_SUITE_P(Gtk, ToolkitContract, ::testing::Values(&MakeGtkDriver));

}  // namespace
}  // namespace ui

}  // namespace plimsar
