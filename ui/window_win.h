// The Win32 toolkit's windows and controls, shared by its files
// (window_win.cpp, controls_win.cpp, toolkit_win.cpp): WinWindow, a top-level
// window made from a form, WinControl, one of its controls, and their window
// procedures. Not for use outside the toolkit.
#ifndef PLIMSAR_UI_WINDOW_WIN_H_
#define PLIMSAR_UI_WINDOW_WIN_H_

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/raise_event.h"
#include "ui/toolkit_win.h"
#include "ui/web_browser_win.h"

namespace plimsar {

namespace ui {

inline constexpr wchar_t kWindowClass[] = L"PlimsarWindow";
inline constexpr wchar_t kPanelClass[] = L"PlimsarPanel";    // group boxes and picture boxes
inline constexpr wchar_t kLabelClass[] = L"PlimsarLabel";    // labels, transparent or not
inline constexpr wchar_t kBrowserClass[] = L"PlimsarBrowser";  // the host of a WebBrowser control
inline constexpr wchar_t kPostedCallsClass[] = L"PlimsarPostedCalls";  // the message-only window of posted calls

// A queued destruction request, and the first activation when it came later
// than the show that caused it.
inline constexpr UINT kDestroyMessage = WM_APP + 0x51;
inline constexpr UINT kFirstActivationMessage = WM_APP + 0x52;
// Calls posted from other threads are waiting (Toolkit::PostToGuiThread).
inline constexpr UINT kPostedCallsMessage = WM_APP + 0x53;
inline constexpr int kFirstControlId = 1000;

// The styled push button's look: a flat blue face, darker while pressed.
inline constexpr COLORREF kStyledFace = RGB(0x2B, 0x7C, 0xD3);
inline constexpr COLORREF kStyledPressed = RGB(0x1B, 0x5A, 0xA0);
inline constexpr COLORREF kStyledEdge = RGB(0x17, 0x4E, 0x8C);

inline constexpr LONG_PTR kBorderStyles =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// A form colour as a GDI colour; `fallback` for kDefaultColor.
COLORREF ColorOf(Color color, COLORREF fallback);
// The window styles of a border, with the form's minimise and maximise boxes.
LONG_PTR BorderStyle(Border border, const WindowForm& form);
// The text of a window or control (UTF-16).
std::wstring WindowTextOf(HWND hwnd);

// Top-level windows.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Panels (group boxes, picture boxes), labels and browser hosts.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The system controls that take the keyboard (edit box, buttons), subclassed.
LRESULT CALLBACK KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class WinWindow;

// A control of a loaded window.
class WinControl : public Control {
 public:
  WinControl(WinWindow& window, const ControlForm& form, int id) : window_(window), form_(form), id_(id) {}
  ~WinControl() override { ReleaseResources(); }

  const Text& Name() const override { return form_.name; }
  bool Visible() const override;
  void SetVisible(bool visible) override;
  int Left() const override { return Rect().left; }
  int Top() const override { return Rect().top; }
  int Width() const override { return Rect().right - Rect().left; }
  int Height() const override { return Rect().bottom - Rect().top; }
  void SetLeft(int left) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  Text GetText() const override;
  void SetText(std::string_view text) override;
  Text Address() const override { return address_; }
  void SetAddress(std::string_view address) override;
  void SetPlayerAddress(std::string_view address, std::string_view referer) override;

  // Makes the native control as a child of `parent`.
  void Build(HWND parent, bool clipChildren);
  // Frees the fonts, brushes, picture and browser (after the window is gone).
  void ReleaseResources();
  // Closes the browser while the window still exists.
  void CloseBrowser();

  // The rectangle in the parent's client coordinates.
  RECT Rect() const;
  // Paints a panel (group box, picture box) and the text of its transparent
  // labels.
  void PaintPanel(HDC dc);
  void PaintLabel(HDC dc);
  void DrawStyledButton(const DRAWITEMSTRUCT& item);
  // The brush and colours for WM_CTLCOLOR*; nullptr for the defaults.
  HBRUSH ColorFor(HDC dc);
  // Repaints what lies behind a transparent label, the label included.
  void InvalidateBehind();

  WinWindow& window_;
  const ControlForm form_;
  const int id_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  bool ownsFont_ = false;
  HBRUSH brush_ = nullptr;
  HBITMAP picture_ = nullptr;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::unique_ptr<EmbeddedBrowser> browser_;
  Text address_;
  WNDPROC originalProc_ = nullptr;  // of a system control that takes the keyboard
};

// A top-level window made from a form.
class WinWindow : public Window {
 public:
  WinWindow(WinToolkit& toolkit, const WindowForm& form, WindowEvents events)
      : toolkit_(toolkit), form_(form), events_(std::move(events)), border_(form.border) {}

  const Text& Name() const override { return form_.name; }
  bool Exists() const override { return exists_; }
  Control* FindControl(std::string_view name) override { return Find(name); }
  Text Caption() const override { return exists_ ? NarrowText(WindowTextOf(hwnd_)) : Text(); }
  void SetCaption(std::string_view caption) override {
    if (exists_) SetWindowTextW(hwnd_, WideText(caption).c_str());
  }
  Border GetBorder() const override { return border_; }
  void SetBorder(Border border) override;
  bool Visible() const override { return exists_ && IsWindowVisible(hwnd_); }
  void SetVisible(bool visible) override {
    if (!exists_) return;
    if (visible) {
      Show(SW_SHOW);
    } else {
      ShowWindow(hwnd_, SW_HIDE);
    }
  }
  bool Enabled() const override { return exists_ && IsWindowEnabled(hwnd_); }
  void SetEnabled(bool enabled) override {
    if (exists_) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
  }
  bool Topmost() const override {
    return exists_ && (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  }
  void SetTopmost(bool topmost) override {
    if (!exists_) return;
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  int ClientWidth() const override { return ClientRect().right; }
  int ClientHeight() const override { return ClientRect().bottom; }
  ScreenRect OuterBounds() const override;
  void BringToFront() override {
    if (!exists_ || !IsWindowVisible(hwnd_)) return;
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
  }
  void RequestDestroy() override {
    if (exists_) PostMessageW(hwnd_, kDestroyMessage, 0, 0);
  }
  void SendFeedback(std::string_view control, int first, int second) override {
    if (exists_ && Find(control) && events_.feedback) {
      auto feedback = events_.feedback;
      feedback(Text(control), first, second);
    }
  }
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }

  WinControl* Find(std::string_view name) {
    for (auto& c : controls_) {
      if (c->Name() == name) return c.get();
    }
    return nullptr;
  }
  WinControl* FindByHandle(HWND hwnd) {
    for (auto& c : controls_) {
      if (c->hwnd_ == hwnd) return c.get();
    }
    return nullptr;
  }
  RECT ClientRect() const {
    RECT rc = {0, 0, 0, 0};
    if (exists_) GetClientRect(hwnd_, &rc);
    return rc;
  }

  // Creates the window and its controls; no notification is raised yet.
  void Build();
  // Raises the load notifications: attached, created, moved, size changed.
  void RaiseLoadNotifications();
  // Shows the window; a first activation that comes with it is announced
  // after the first paint.
  void Show(int how);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND, WM_DRAWITEM and WM_CTLCOLOR* of any control, whichever parent
  // received them. True when handled, with the result in `result`.
  bool HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A left press on a drag handle moves the window as its title bar would.
  bool StartDrag();
  void RaiseKeyDown(const Text& control, int keyCode) { RaiseEvent(exists_, events_.keyDown, control, keyCode, 0); }
  void RaiseDocumentReady(const Text& control) { RaiseEvent(exists_, events_.documentReady, control); }
  // Paints the text of the transparent labels whose parent is `parent` (empty:
  // the window), in back-to-front order.
  void PaintTransparentLabels(HDC dc, const Text& parent);
  bool HasTransparentChildren(const Text& parent) const {
    return std::any_of(controls_.begin(), controls_.end(), [&](auto& c) {
      return c->form_.kind == ControlKind::kTransparentLabel && c->form_.parent == parent;
    });
  }
  // Esc in an escape-closes window: the close box's path (WM_SYSCOMMAND,
  // WM_CLOSE, a queued destruction). False when the form does not say so.
  bool CloseOnEscape() {
    if (!exists_ || !form_.escapeCloses) return false;
    PostMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  // Esc in any other window: its own Esc handling, when it has one. False when
  // it has none, so the key goes on as usual.
  bool HandleEscape() {
    if (CloseOnEscape()) return true;
    if (!exists_ || !events_.escapePressed) return false;
    Raise(events_.escapePressed);
    return true;
  }
  // Stops raising notifications (the toolkit is going away).
  void Silence() { events_ = WindowEvents(); }
  // Registers the window and its controls as OLE drop targets when the window
  // has a `dropped` handler (drop_win.cpp); RevokeDrops undoes it.
  void AcceptDrops();
  void RevokeDrops();

  WinToolkit& toolkit_;
  const WindowForm form_;
  WindowEvents events_;
  HWND hwnd_ = nullptr;
  bool exists_ = false;
  bool loading_ = true;
  bool showing_ = false;
  bool activatedOnce_ = false;
  bool firstActivationPending_ = false;
  Border border_;
  int lastClientWidth_ = -1, lastClientHeight_ = -1;
  int lastLeft_ = 0, lastTop_ = 0;
  std::vector<std::unique_ptr<WinControl>> controls_;
  std::function<void(int)> hotkeyIntercept_;
  HWND focusedChild_ = nullptr;
  IDropTarget* dropTarget_ = nullptr;  // while drops are accepted

 private:
  HWND FocusTarget() const {
    auto takes = [](HWND c) { return c && IsWindow(c) && IsWindowVisible(c) && IsWindowEnabled(c); };
    if (takes(focusedChild_)) return focusedChild_;
    for (auto& c : controls_) {
      if (takes(c->hwnd_) && (GetWindowLongPtrW(c->hwnd_, GWL_STYLE) & WS_TABSTOP)) return c->hwnd_;
    }
    return nullptr;
  }
  void Raise(const std::function<void()>& notification) { RaiseEvent(exists_, notification); }
  void RaiseSizeIfChanged(bool always);
  void RaiseMovedIfChanged(bool always);
  void RaiseFirstActivated() {
    UpdateWindow(hwnd_);
    Raise(events_.firstActivated);
  }
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_WINDOW_WIN_H_
