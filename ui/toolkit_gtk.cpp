#include "ui/toolkit_gtk.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "text/codepage.h"
#include "ui/hotkeys_gtk.h"

namespace ui {

std::string Utf8Of(std::string_view text) { return FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, text)); }

Text TextOfUtf8(std::string_view utf8) { return Utf8ToGbk(utf8); }

namespace {

// The colours Windows draws with by default.
constexpr Color kFaceColor = 0xF0F0F0;  // COLOR_BTNFACE
constexpr Color kTextColor = 0x000000;  // COLOR_WINDOWTEXT
// The styled push button's look, as on Windows: a flat blue face, darker while
// pressed.
constexpr Color kStyledFace = 0x2B7CD3;
constexpr Color kStyledPressed = 0x1B5AA0;
constexpr Color kStyledEdge = 0x174E8C;
constexpr Color kDisabledFace = 0xA0A0A0;
// The etched frame of a group box.
constexpr Color kEtchShadow = 0xA0A0A0;
constexpr Color kEtchLight = 0xFFFFFF;
// The system's default GUI font: 9 points on a 96-dpi screen.
constexpr int kDefaultFontPixels = 12;

Color Resolve(Color color, Color fallback) {
  if (color == kDefaultColor) return fallback;
  if (color == kButtonFaceColor) return kFaceColor;
  return color & 0xFFFFFF;
}

void SetSourceColor(cairo_t* cr, Color color) {
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
}

std::string CssColor(Color color) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return buffer;
}

int FontPixels(const FontForm& font) {
  if (font.face.empty() || font.height <= 0) return kDefaultFontPixels;
  return font.height;
}

// The font's families for fontconfig: the form's face, then the desktop's sans
// serif (fontconfig substitutes an installed CJK face for the Chinese ones).
std::string FontFamilies(const FontForm& font) {
  if (font.face.empty()) return "Sans";
  return Utf8Of(font.face) + ",Sans";
}

std::string CssFont(const FontForm& font) {
  std::string families;
  std::string all = FontFamilies(font);
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    if (!families.empty()) families += ", ";
    families.append(1, '"').append(all, start, comma - start).append(1, '"');
    start = comma + 1;
  }
  return "font-family: " + families + "; font-size: " + std::to_string(FontPixels(font)) +
         "px; font-weight: " + (font.bold ? "bold" : "normal") + ";";
}

PangoFontDescription* PangoFontOf(const FontForm& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, FontFamilies(font).c_str());
  pango_font_description_set_absolute_size(description, FontPixels(font) * PANGO_SCALE);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return description;
}

void ApplyCss(GtkWidget* widget, const std::string& css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// Draws `text` at the top-left of `width` x `height`: wrapped at word
// boundaries like DrawText's DT_WORDBREAK, or on one line.
void DrawText(cairo_t* cr, const std::string& utf8, const FontForm& font, Color color, int width, bool wrap) {
  if (utf8.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = PangoFontOf(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  if (wrap) {
    pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  SetSourceColor(cr, color);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// The Windows virtual-key code of a key; 0 for one this mapping does not know.
int VirtualKeyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 9;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return 16;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 17;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return 18;
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_space: return 32;
    case GDK_KEY_Page_Up: return 33;
    case GDK_KEY_Page_Down: return 34;
    case GDK_KEY_End: return 35;
    case GDK_KEY_Home: return 36;
    case GDK_KEY_Left: return 37;
    case GDK_KEY_Up: return 38;
    case GDK_KEY_Right: return 39;
    case GDK_KEY_Down: return 40;
    case GDK_KEY_Insert: return 45;
    case GDK_KEY_Delete: return 46;
    default: break;
  }
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<int>('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<int>('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<int>('0' + (keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return static_cast<int>(0x70 + (keyval - GDK_KEY_F1));
  return 0;
}

// The screen's primary monitor.
GdkRectangle ScreenArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area = {0, 0, 1024, 768};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  return area;
}

// _NET_FRAME_EXTENTS of the X window `xid`; false while it has none.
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

// -------------------------------------------------------------- GtkFormControl

class GtkFormControl : public Control {
 public:
  GtkFormControl(GtkFormWindow& window, const ControlForm& form)
      : window_(window),
        form_(form),
        visible_(form.visible),
        left_(form.left),
        top_(form.top),
        width_(std::max(form.width, 0)),
        height_(std::max(form.height, 0)),
        text_(form.text) {}
  ~GtkFormControl() override {
    if (picture_) g_object_unref(picture_);
  }

  const Text& Name() const override { return form_.name; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetLeft(int left) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  Text GetText() const override;
  void SetText(std::string_view text) override;
  Text Address() const override { return address_; }
  void SetAddress(std::string_view address) override;

  // Makes the widgets inside `parent` (a GtkLayout).
  void Build(GtkWidget* parent);
  // The widgets are gone with their window.
  void Forget() {
    outer_ = inner_ = nullptr;
    surface_ = nullptr;
  }
  bool IsPanel() const { return form_.kind == ControlKind::kGroupBox || form_.kind == ControlKind::kPictureBox; }
  bool Live() const;
  // Places the widget at the current rectangle.
  void Place();
  // Repaints the surface a transparent label is drawn on.
  void RepaintSurface();

  static gboolean OnPanelDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnLabelDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnEditKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void OnButtonClicked(GtkButton* button, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);

  GtkFormWindow& window_;
  const ControlForm form_;
  bool visible_;
  int left_, top_, width_, height_;
  Text text_;
  Text address_;
  GtkWidget* outer_ = nullptr;    // the event box placed in the parent; owns a window
  GtkWidget* inner_ = nullptr;    // the control itself
  GtkWidget* surface_ = nullptr;  // transparent labels: the layout they are drawn on
  GdkPixbuf* picture_ = nullptr;
  bool loadFailed_ = false;
};

// --------------------------------------------------------------- GtkFormWindow

class GtkFormWindow : public Window {
 public:
  GtkFormWindow(GtkToolkit& toolkit, const WindowForm& form, WindowEvents events)
      : toolkit_(toolkit), form_(form), events_(std::move(events)), border_(form.border), topmost_(form.topmost) {}
  ~GtkFormWindow() override { Destroy(false); }

  const Text& Name() const override { return form_.name; }
  bool Exists() const override { return exists_; }
  Control* FindControl(std::string_view name) override { return Find(name); }
  Text Caption() const override {
    if (!exists_) return Text();
    const char* title = gtk_window_get_title(GTK_WINDOW(window_));
    return title ? TextOfUtf8(title) : Text();
  }
  void SetCaption(std::string_view caption) override {
    if (exists_) gtk_window_set_title(GTK_WINDOW(window_), Utf8Of(caption).c_str());
  }
  Border GetBorder() const override { return border_; }
  void SetBorder(Border border) override;
  bool Visible() const override { return exists_ && gtk_widget_get_visible(window_); }
  void SetVisible(bool visible) override {
    if (!exists_) return;
    if (visible) {
      Show();
    } else {
      SyncOuter();
      gtk_widget_hide(window_);
    }
  }
  bool Enabled() const override { return exists_ && gtk_widget_get_sensitive(window_); }
  void SetEnabled(bool enabled) override {
    if (!exists_ || enabled == (gtk_widget_get_sensitive(window_) != FALSE)) return;
    // A disabled window loses its focus control; it gets it back with the
    // keyboard when enabled again.
    if (!enabled) focusBeforeDisabled_ = gtk_window_get_focus(GTK_WINDOW(window_));
    gtk_widget_set_sensitive(window_, enabled);
    if (enabled && focusBeforeDisabled_) gtk_window_set_focus(GTK_WINDOW(window_), focusBeforeDisabled_);
    if (enabled) focusBeforeDisabled_ = nullptr;
  }
  bool Topmost() const override { return exists_ && topmost_; }
  void SetTopmost(bool topmost) override {
    if (!exists_) return;
    topmost_ = topmost;
    gtk_window_set_keep_above(GTK_WINDOW(window_), topmost);
  }
  int ClientWidth() const override { return exists_ ? clientWidth_ : 0; }
  int ClientHeight() const override { return exists_ ? clientHeight_ : 0; }
  void RequestDestroy() override {
    if (exists_ && destroySource_ == 0) {
      destroySource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkFormWindow::OnQueuedDestroy, this, nullptr);
    }
  }
  void SendFeedback(std::string_view control, int first, int second) override {
    if (exists_ && Find(control) && events_.feedback) {
      auto feedback = events_.feedback;
      feedback(Text(control), first, second);
    }
  }
  std::uintptr_t NativeHandle() const override {
    if (!exists_ || !gtk_widget_get_realized(window_)) return 0;
    return static_cast<std::uintptr_t>(gdk_x11_window_get_xid(gtk_widget_get_window(window_)));
  }

  GtkFormControl* Find(std::string_view name) {
    for (auto& c : controls_) {
      if (c->Name() == name) return c.get();
    }
    return nullptr;
  }

  // Creates the window and its controls; no notification is raised yet.
  void Build();
  // Raises attached, created, moved and size-changed.
  void RaiseLoadNotifications();
  // Shows the window at its outer rectangle and activates it.
  void Show();
  // Destroys the window now; `notify` raises destroying first.
  void Destroy(bool notify);
  // Stops raising notifications (the toolkit is going away).
  void Silence() { events_ = WindowEvents(); }
  // See GtkToolkit::Settled.
  bool Settled() const {
    if (!exists_ || !gtk_widget_get_mapped(window_)) return true;
    GtkToolkit::Frame frame;
    return !requestPending_ && ReadFrame(&frame) && frame == assumed_;
  }

  void RaiseClicked(const Text& control) {
    if (exists_ && events_.clicked) {
      auto clicked = events_.clicked;
      clicked(control);
    }
  }
  void RaiseKeyDown(const Text& control, int keyCode) {
    if (exists_ && events_.keyDown) {
      auto keyDown = events_.keyDown;
      keyDown(control, keyCode, 0);
    }
  }
  void RaiseDocumentReady(const Text& control) {
    if (exists_ && events_.documentReady) {
      auto ready = events_.documentReady;
      ready(control);
    }
  }
  void RaiseHotkey(int id) {
    if (exists_ && hotkeyIntercept_) {
      auto intercept = hotkeyIntercept_;
      intercept(id);
    }
  }
  // Draws the text of the visible transparent labels of `parent` (empty: the
  // window), back to front.
  void PaintTransparentLabels(cairo_t* cr, const Text& parent);

  GtkToolkit& toolkit_;
  const WindowForm form_;
  WindowEvents events_;
  GtkWidget* window_ = nullptr;   // the GtkWindow
  GtkWidget* content_ = nullptr;  // the GtkLayout filling its client area
  bool exists_ = false;
  bool loading_ = true;
  Border border_;
  bool topmost_;
  std::vector<std::unique_ptr<GtkFormControl>> controls_;
  std::function<void(int)> hotkeyIntercept_;
  GtkWidget* focusBeforeDisabled_ = nullptr;

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  void Raise(const std::function<void()>& notification) {
    if (!exists_ || !notification) return;
    auto copy = notification;  // a handler may replace the events meanwhile
    copy();
  }
  int FrameSlot() const { return border_ == Border::kNormalFixed ? 1 : 0; }
  // The frame the window manager is expected to draw for the current border.
  GtkToolkit::Frame ExpectedFrame() const {
    return border_ == Border::kNone ? GtkToolkit::Frame() : toolkit_.knownFrames_[FrameSlot()];
  }
  // The frame the window manager draws now; nullopt-like `known` false while
  // the window is not on the screen.
  bool ReadFrame(GtkToolkit::Frame* frame) const;
  // Asks for the outer rectangle outer_ with the frame assumed_: the client
  // size and position follow, and size-changed is raised when the client size
  // changes.
  void ApplyOuter();
  // Takes the outer rectangle from the window as it is on the screen, unless a
  // request of ours is still on its way.
  void SyncOuter();
  void ClientSizeIs(int width, int height);
  void RaiseSizeIfChanged();
  void MaybeFirstActivated();
  // Tells the window manager that the client size is fixed at this one.
  void SetFixedSizeHints(int width, int height);
  // Stacks the controls' windows: the first child of a parent in front.
  void Restack();
  // Learns from the window manager the frame of the current border when no
  // window has shown it yet; true when it was learned now.
  bool LearnFrame(bool beforeShow);

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean OnProperty(GtkWidget*, GdkEventProperty* event, gpointer self);
  static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnWindowDrawn(GtkWidget*, cairo_t*, gpointer self);
  static gboolean OnContentDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void OnContentAllocated(GtkWidget*, GdkRectangle* allocation, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnQueuedDestroy(gpointer self);
  static gboolean OnFirstActivation(gpointer self);

  Rect outer_;                 // where the window's outer rectangle is meant to be
  GtkToolkit::Frame assumed_;  // the frame the client rectangle was computed with
  bool requestPending_ = false;
  int clientWidth_ = 0, clientHeight_ = 0;
  int reportedWidth_ = -1, reportedHeight_ = -1;
  int lastX_ = 0, lastY_ = 0;
  bool positionKnown_ = false;
  bool drawn_ = false, activated_ = false, firstActivationDone_ = false;
  guint destroySource_ = 0;
  guint firstActivationSource_ = 0;
  bool focusWhenMapped_ = false;
};

// -------------------------------------------------------------- GtkFormControl

bool GtkFormControl::Live() const {
  return window_.exists_ && (outer_ != nullptr || surface_ != nullptr);
}

void GtkFormControl::Place() {
  if (!Live()) return;
  if (outer_) {
    gtk_layout_move(GTK_LAYOUT(gtk_widget_get_parent(outer_)), outer_, left_, top_);
    gtk_widget_set_size_request(outer_, width_, height_);
  } else {
    RepaintSurface();
  }
}

void GtkFormControl::RepaintSurface() {
  if (surface_) gtk_widget_queue_draw(surface_);
}

void GtkFormControl::SetVisible(bool visible) {
  if (!Live()) return;
  visible_ = visible;
  if (outer_) {
    gtk_widget_set_visible(outer_, visible);
  } else {
    RepaintSurface();
  }
}

void GtkFormControl::SetLeft(int left) {
  if (!Live()) return;
  left_ = left;
  Place();
}

void GtkFormControl::SetWidth(int width) {
  if (!Live()) return;
  width_ = std::max(width, 0);
  Place();
}

void GtkFormControl::SetHeight(int height) {
  if (!Live()) return;
  height_ = std::max(height, 0);
  Place();
}

Text GtkFormControl::GetText() const {
  if (!Live()) return Text();
  if (form_.kind == ControlKind::kEdit) return TextOfUtf8(gtk_entry_get_text(GTK_ENTRY(inner_)));
  if (form_.kind == ControlKind::kWebBrowser) return Text();
  return text_;
}

void GtkFormControl::SetText(std::string_view text) {
  if (!Live()) return;
  switch (form_.kind) {
    case ControlKind::kEdit:
      gtk_entry_set_text(GTK_ENTRY(inner_), Utf8Of(text).c_str());
      break;
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton:
      text_ = Text(text);
      gtk_button_set_label(GTK_BUTTON(inner_), Utf8Of(text).c_str());
      break;
    case ControlKind::kWebBrowser:
      break;
    case ControlKind::kTransparentLabel:
      text_ = Text(text);
      RepaintSurface();
      break;
    default:
      text_ = Text(text);
      gtk_widget_queue_draw(inner_);
      break;
  }
}

void GtkFormControl::SetAddress(std::string_view address) {
  if (!Live() || form_.kind != ControlKind::kWebBrowser) return;
  address_ = Text(address);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(inner_), Utf8Of(address).c_str());
}

void GtkFormControl::Build(GtkWidget* parent) {
  if (form_.kind == ControlKind::kTransparentLabel) {
    // Only its text exists: the parent draws it over whatever lies behind.
    surface_ = parent;
    return;
  }
  switch (form_.kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kPictureBox:
      inner_ = gtk_layout_new(nullptr, nullptr);
      g_signal_connect(inner_, "draw", G_CALLBACK(&GtkFormControl::OnPanelDraw), this);
      if (form_.kind == ControlKind::kPictureBox && form_.picture && form_.pictureSize > 0) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, form_.picture, form_.pictureSize, nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
          picture_ = gdk_pixbuf_loader_get_pixbuf(loader);
          if (picture_) g_object_ref(picture_);
        } else {
          gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
      }
      break;
    case ControlKind::kLabel:
      inner_ = gtk_drawing_area_new();
      g_signal_connect(inner_, "draw", G_CALLBACK(&GtkFormControl::OnLabelDraw), this);
      break;
    case ControlKind::kEdit: {
      inner_ = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(inner_), 0);
      gtk_entry_set_text(GTK_ENTRY(inner_), Utf8Of(form_.text).c_str());
      std::string css = "entry { min-height: 0; min-width: 0; padding: 0 3px; border-radius: 0; " +
                        CssFont(form_.font);
      if (form_.textColor != kDefaultColor) css += " color: " + CssColor(Resolve(form_.textColor, kTextColor)) + ";";
      if (form_.backColor != kDefaultColor) {
        css += " background-color: " + CssColor(Resolve(form_.backColor, 0xFFFFFF)) + "; background-image: none;";
      }
      ApplyCss(inner_, css + " }");
      g_signal_connect(inner_, "key-press-event", G_CALLBACK(&GtkFormControl::OnEditKey), this);
      break;
    }
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton: {
      inner_ = gtk_button_new_with_label(Utf8Of(form_.text).c_str());
      std::string css = "button { min-height: 0; min-width: 0; padding: 0; " + CssFont(form_.font);
      if (form_.kind == ControlKind::kStyledButton) {
        css += " color: " + CssColor(Resolve(form_.textColor, 0xFFFFFF)) + "; background-image: none;" +
               " background-color: " + CssColor(Resolve(form_.backColor, kStyledFace)) + ";" +
               " border: 1px solid " + CssColor(kStyledEdge) + "; border-radius: 0; box-shadow: none;" +
               " text-shadow: none; outline-color: rgba(255,255,255,0.7); }" +
               " button:active { background-color: " + CssColor(kStyledPressed) + "; padding: 1px 0 0 1px; }" +
               " button:disabled { background-color: " + CssColor(kDisabledFace) + "; }";
      } else {
        if (form_.textColor != kDefaultColor) css += " color: " + CssColor(Resolve(form_.textColor, kTextColor)) + ";";
        css += " }";
      }
      ApplyCss(inner_, css);
      g_signal_connect(inner_, "clicked", G_CALLBACK(&GtkFormControl::OnButtonClicked), this);
      break;
    }
    case ControlKind::kWebBrowser: {
      auto* context = static_cast<WebKitWebContext*>(window_.toolkit_.WebContext());
      inner_ = webkit_web_view_new_with_context(context);
      WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(inner_));
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      g_signal_connect(inner_, "load-changed", G_CALLBACK(&GtkFormControl::OnLoadChanged), this);
      g_signal_connect(inner_, "load-failed", G_CALLBACK(&GtkFormControl::OnLoadFailed), this);
      g_signal_connect(inner_, "decide-policy", G_CALLBACK(&GtkFormControl::OnDecidePolicy), this);
      break;
    }
    case ControlKind::kTransparentLabel:
      break;
  }
  outer_ = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(outer_), TRUE);
  gtk_widget_add_events(outer_, GDK_BUTTON_PRESS_MASK);
  gtk_container_add(GTK_CONTAINER(outer_), inner_);
  gtk_widget_show(inner_);
  gtk_layout_put(GTK_LAYOUT(parent), outer_, left_, top_);
  gtk_widget_set_size_request(outer_, width_, height_);
  gtk_widget_set_visible(outer_, visible_);
  if (form_.kind == ControlKind::kWebBrowser && !form_.text.empty()) SetAddress(form_.text);
}

gboolean GtkFormControl::OnPanelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) return FALSE;
  int width = gtk_widget_get_allocated_width(widget);
  int height = gtk_widget_get_allocated_height(widget);
  SetSourceColor(cr, Resolve(self->form_.backColor, kFaceColor));
  cairo_paint(cr);
  if (self->form_.kind == ControlKind::kGroupBox) {
    // No title: the etched frame runs along the box's own edges.
    cairo_set_line_width(cr, 1);
    SetSourceColor(cr, kEtchLight);
    cairo_rectangle(cr, 1.5, 1.5, width - 2, height - 2);
    cairo_stroke(cr);
    SetSourceColor(cr, kEtchShadow);
    cairo_rectangle(cr, 0.5, 0.5, width - 2, height - 2);
    cairo_stroke(cr);
  } else if (self->picture_) {
    // Natural size from the top-left; the box clips the rest.
    gdk_cairo_set_source_pixbuf(cr, self->picture_, 0, 0);
    cairo_paint(cr);
  }
  self->window_.PaintTransparentLabels(cr, self->form_.name);
  return FALSE;  // the children are drawn next, in front
}

gboolean GtkFormControl::OnLabelDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  SetSourceColor(cr, Resolve(self->form_.backColor, kFaceColor));
  cairo_paint(cr);
  DrawText(cr, Utf8Of(self->text_), self->form_.font, Resolve(self->form_.textColor, kTextColor),
           gtk_widget_get_allocated_width(widget), true);
  return TRUE;
}

gboolean GtkFormControl::OnEditKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  int key = VirtualKeyOf(event->keyval);
  // Announced first; the key then reaches the edit box as usual.
  if (key != 0) self->window_.RaiseKeyDown(self->form_.name, key);
  return FALSE;
}

void GtkFormControl::OnButtonClicked(GtkButton*, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  self->window_.RaiseClicked(self->form_.name);
}

void GtkFormControl::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkFormControl*>(data);
  if (event == WEBKIT_LOAD_STARTED) self->loadFailed_ = false;
  // A load that failed leaves no document, as the WebBrowser control reports
  // no DocumentComplete for a navigation error.
  if (event == WEBKIT_LOAD_FINISHED && !self->loadFailed_) self->window_.RaiseDocumentReady(self->form_.name);
}

gboolean GtkFormControl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<GtkFormControl*>(data)->loadFailed_ = true;
  return FALSE;
}

gboolean GtkFormControl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer) {
  // What the engine cannot show is never saved as a download.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      !webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// --------------------------------------------------------------- GtkFormWindow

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

  gtk_widget_realize(window_);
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
  if (exists_ && events_.attached) {
    auto attached = events_.attached;
    attached(*this);
  }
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
  destroySource_ = firstActivationSource_ = 0;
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
    // The window manager's frame is not the one assumed: keep the outer
    // rectangle with the real frame.
    if (self->border_ != Border::kNone) self->toolkit_.knownFrames_[self->FrameSlot()] = frame;
    self->assumed_ = frame;
    self->ApplyOuter();
    return FALSE;
  }
  GdkWindow* gdkWindow = gtk_widget_get_window(self->window_);
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  int width = gdk_window_get_width(gdkWindow);
  int height = gdk_window_get_height(gdkWindow);
  if (self->requestPending_ && width == self->clientWidth_ && height == self->clientHeight_) {
    self->requestPending_ = false;
  }
  self->SyncOuter();
  x -= self->assumed_.left;
  y -= self->assumed_.top;
  if (x != self->lastX_ || y != self->lastY_) {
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
  if (requested) self->requestPending_ = false;
  self->ClientSizeIs(allocation->width, allocation->height);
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
  // Esc acts as the close box where the form says so.
  if (event->keyval != GDK_KEY_Escape || !self->form_.escapeCloses || !self->exists_) return FALSE;
  self->RequestDestroy();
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

// ------------------------------------------------------------------ GtkToolkit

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
}

GtkToolkit::~GtkToolkit() {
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
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    webContext_ = context;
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
  int answer = 0;
  for (;;) {
    answer = gtk_dialog_run(GTK_DIALOG(dialog));
    if (answer > 0) break;
    if (answer == GTK_RESPONSE_DELETE_EVENT && closeAnswer == 0) continue;
    answer = closeAnswer != 0 ? closeAnswer : kIdNo;
    break;
  }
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
