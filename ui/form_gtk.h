// The windows and controls of the GTK toolkit (toolkit_gtk.h is the toolkit
// itself): the classes behind ui::Window and ui::Control and the look they
// share. Only the GTK files of ui/ include it.
#ifndef PLIMSAR_UI_FORM_GTK_H_
#define PLIMSAR_UI_FORM_GTK_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/raise_event.h"
#include "ui/toolkit_gtk.h"

namespace plimsar {

namespace ui {

// The colours Windows draws with by default.
inline constexpr Color kFaceColor = 0xF0F0F0;  // COLOR_BTNFACE
inline constexpr Color kTextColor = 0x000000;  // COLOR_WINDOWTEXT

// `color` as 0xRRGGBB: `fallback` for the kind's default, the button face for
// kButtonFaceColor.
Color Resolve(Color color, Color fallback);
// Makes `color` cairo's source.
void SetSourceColor(cairo_t* cr, Color color);
// "#RRGGBB".
std::string CssColor(Color color);
// The CSS declarations of a form's font (family, pixel size, weight).
std::string CssFont(const FontForm& font);
// Gives `widget` (only) the CSS rules `css`.
void ApplyCss(GtkWidget* widget, const std::string& css);
// Draws `utf8` at the top-left of a `width`-wide area: wrapped at word
// boundaries like DrawText's DT_WORDBREAK, or on one line.
void DrawText(cairo_t* cr, const std::string& utf8, const FontForm& font, Color color, int width, bool wrap);
// The Windows virtual-key code of a key; 0 for one this mapping does not know.
int VirtualKeyOf(guint keyval);

// What the window manager offers for a top-level window.
struct WindowActions {
  bool resize = true;
  bool minimize = true;
  bool maximize = true;
  bool close = true;
};
// Tells the window manager (Motif hints: functions and decorations) which
// actions and caption buttons the realized, decorated top-level `window` has,
// so that a fixed window shows no maximize button and a form without a
// minimize box none either. (openbox takes only resize and move from the
// hints and keeps drawing its buttons; the fixed size hints take maximize off
// its allowed actions.)
void SetWindowActions(GtkWidget* window, const WindowActions& actions);
// The monitors' work areas (the screen less panels), in screen pixels.
std::vector<ScreenRect> MonitorWorkAreas();

// A control of a GTK window: an event box with a window of its own (so that
// the form's stacking order holds) around the GTK widget of its kind; a
// transparent label is only text, drawn by its parent.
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
  void SetPlayerAddress(std::string_view address, std::string_view referer) override;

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
  // Browsers: when `decision` refuses the player's own answer, shows the
  // local page saying the engine cannot show it in place of the player.
  void ShowCannotShow(WebKitWebView* view, WebKitResponsePolicyDecision* decision);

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

// A top-level GtkWindow made from a form, its client area a GtkLayout on which
// the controls are placed. The outer rectangle is the form's: the frame the
// window manager draws is learned from it (_NET_FRAME_EXTENTS) and taken off
// the client area.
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
  ScreenRect OuterBounds() const override;
  void BringToFront() override;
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
  // The X window id.
  std::uintptr_t NativeHandle() const override;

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
  // Makes the whole window a drop target when it has a `dropped` handler
  // (drop_gtk.cpp): the edit box and the browsers leave drops to it.
  void AcceptDrops();
  // Stops raising notifications (the toolkit is going away).
  void Silence() { events_ = WindowEvents(); }
  // See GtkToolkit::Settled.
  bool Settled() const {
    if (!exists_ || !gtk_widget_get_mapped(window_)) return true;
    GtkToolkit::Frame frame;
    return !requestPending_ && allocatedSource_ == 0 && ReadFrame(&frame) && frame == assumed_;
  }

  void RaiseClicked(const Text& control) { RaiseEvent(exists_, events_.clicked, control); }
  void RaiseKeyDown(const Text& control, int keyCode) { RaiseEvent(exists_, events_.keyDown, control, keyCode, 0); }
  void RaiseDocumentReady(const Text& control) { RaiseEvent(exists_, events_.documentReady, control); }
  void RaiseHotkey(int id) { RaiseEvent(exists_, hotkeyIntercept_, id); }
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
  void Raise(const std::function<void()>& notification) { RaiseEvent(exists_, notification); }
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
  // Whether the window's frame is where outer_ asks for; a window manager
  // taking a new window over passes it through other places first.
  bool AtRequestedPlace() const;
  void ClientSizeIs(int width, int height);
  void RaiseSizeIfChanged();
  void MaybeFirstActivated();
  // Tells the window manager that the client size is fixed at this one.
  void SetFixedSizeHints(int width, int height);
  // Tells the window manager the actions the border and the form allow.
  void ApplyActions();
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
  // The client area's allocation is done: size-changed when it is a new size.
  static gboolean OnAllocationDone(gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnQueuedDestroy(gpointer self);
  static gboolean OnFirstActivation(gpointer self);
  static void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                 guint info, guint time, gpointer self);
  static gboolean OnDropDelivery(gpointer self);

  Rect outer_;                 // where the window's outer rectangle is meant to be
  GtkToolkit::Frame assumed_;  // the frame the client rectangle was computed with
  // Whether a frame other than the one assumed is the window manager framing a
  // window we showed or re-bordered (the outer rectangle is kept, the client
  // area changes), rather than its own change (a maximize: the client area
  // stays as the window manager made it).
  bool keepOuterOnFrameChange_ = true;
  bool requestPending_ = false;
  int clientWidth_ = 0, clientHeight_ = 0;
  int reportedWidth_ = -1, reportedHeight_ = -1;
  int lastX_ = 0, lastY_ = 0;
  bool positionKnown_ = false;
  bool drawn_ = false, activated_ = false, firstActivationDone_ = false;
  guint destroySource_ = 0;
  guint firstActivationSource_ = 0;
  guint allocatedSource_ = 0;  // OnAllocationDone queued
  int allocatedWidth_ = 0, allocatedHeight_ = 0;  // the allocation it reports
  bool focusWhenMapped_ = false;
  // Drops received and not yet raised (raised from the loop, once the drag
  // has finished): each text and whether it is a uri-list.
  std::vector<std::pair<Text, bool>> drops_;
  guint dropSource_ = 0;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_FORM_GTK_H_
