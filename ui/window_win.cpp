// The top-level windows of the Win32 toolkit: building a form, the load
// notifications, border changes, drag anywhere, transparent labels and the
// window procedure.
#include "ui/window_win.h"

#include "ui/form_layout.h"

namespace plimsar {

namespace ui {

// Builds top-level Win32 windows from a form and routes their messages. WindowProc stores the
// WinWindow passed to CreateWindowExW when WM_NCCREATE arrives and hands later messages to Handle,
// which deals with window-level messages and passes control notifications on to
// HandleControlMessage. Build creates the window and its controls silently; RaiseLoadNotifications
// later clears loading_, and from then on moved and size events fire only when the position or
// client size actually changed. The flags showing_, activatedOnce_ and firstActivationPending_
// make sure the first activation is announced once, either from Show or through a posted message.
// WM_NCDESTROY clears the handles, so the object outlives its window with Exists false.
COLORREF ColorOf(Color color, COLORREF fallback) {
  if (color == kDefaultColor) return fallback;
  if (color == kButtonFaceColor) return GetSysColor(COLOR_BTNFACE);
  // Other colours are packed as 0xRRGGBB, e.g. 0x2B7CD3 gives RGB(0x2B, 0x7C, 0xD3).
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

LONG_PTR BorderStyle(Border border, const WindowForm& form) {
  LONG_PTR boxes = (form.minimizeBox ? WS_MINIMIZEBOX : 0) | (form.maximizeBox ? WS_MAXIMIZEBOX : 0);
  switch (border) {
    case Border::kNormalResizable: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | boxes;
    case Border::kNormalFixed: return WS_CAPTION | WS_SYSMENU | boxes;
    case Border::kNone: break;
  }
  // kNone, and any value not listed above, gets a popup window with no caption or frame.
  return WS_POPUP | WS_SYSMENU | boxes;
}

std::wstring WindowTextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  // The length can overstate the text, so the buffer has room for it plus the terminator, and it
  // is then cut to the count actually copied; a failure (0) leaves an empty string.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return text;
}

namespace {

// Called once per monitor; a monitor whose info cannot be read is skipped, and returning TRUE
// keeps the enumeration going.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcWork;
    reinterpret_cast<std::vector<ScreenRect>*>(areas)->push_back(
        {r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return TRUE;
}

// The monitors' work areas (each monitor less its taskbar).
std::vector<ScreenRect> MonitorWorkAreas() {
  std::vector<ScreenRect> areas;
  EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

}  // namespace

ScreenRect WinWindow::OuterBounds() const {
  if (!exists_) return {};
  RECT rc = {};
  // A minimized window's rectangle is the icon's: the place it goes back to
  // counts (workspace coordinates, the screen's where no taskbar sits at the
  // top or left).
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (IsIconic(hwnd_) && GetWindowPlacement(hwnd_, &placement)) {
    rc = placement.rcNormalPosition;
  } else {
    GetWindowRect(hwnd_, &rc);
  }
  return {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

void WinWindow::Build() {
  LONG_PTR style = BorderStyle(border_, form_) | WS_CLIPSIBLINGS;
  // When the window itself has transparent labels, it draws their text in WM_PAINT; clipping
  // children would exclude the labels' rectangles, so that text would not show.
  if (!HasTransparentChildren(Text())) style |= WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | (form_.topmost ? WS_EX_TOPMOST : 0);
  // By default the size of the primary screen and the form's outer size give the position; a saved
  // placement replaces it, fitted onto the monitors' work areas.
  ScreenRect outer = {CentredOffset(GetSystemMetrics(SM_CXSCREEN), form_.outerWidth),
                      CentredOffset(GetSystemMetrics(SM_CYSCREEN), form_.outerHeight), form_.outerWidth,
                      form_.outerHeight};
  if (form_.placement) outer = FitOnWorkAreas(*form_.placement, MonitorWorkAreas());
  CreateWindowExW(exStyle, kWindowClass, WideText(form_.caption).c_str(), static_cast<DWORD>(style), outer.left,
                  outer.top, outer.width, outer.height, nullptr, nullptr, toolkit_.Instance(), this);
  // hwnd_ is set by WindowProc at WM_NCCREATE, not from the return value, so null here means
  // creation failed.
  if (!hwnd_) return;
  exists_ = true;

  for (std::size_t i = 0; i < form_.controls.size(); ++i) {
    // Ids follow form order, so the third control gets kFirstControlId + 2 = 1002.
    controls_.push_back(std::make_unique<WinControl>(*this, form_.controls[i], kFirstControlId + static_cast<int>(i)));
  }
  // Parents first; then, among the children of one parent, the first of the
  // form lies in front.
  std::vector<ControlPlacement> placed = PlaceControls(form_.controls);
  for (const ControlPlacement& p : placed) {
    WinControl& c = *controls_[p.index];
    // A negative parent index means the window; a child whose parent control failed to build is
    // skipped.
    HWND parent = p.parent < 0 ? hwnd_ : controls_[static_cast<std::size_t>(p.parent)]->hwnd_;
    if (parent) c.Build(parent, !HasTransparentChildren(c.form_.name));
  }
  // The z-order pass runs in form order; each control goes directly behind its `behind` control,
  // or to the top when it has none.
  std::sort(placed.begin(), placed.end(), [](auto& x, auto& y) { return x.index < y.index; });
  for (const ControlPlacement& p : placed) {
    HWND hwnd = controls_[p.index]->hwnd_;
    HWND after = p.behind < 0 ? nullptr : controls_[static_cast<std::size_t>(p.behind)]->hwnd_;
    if (hwnd) SetWindowPos(hwnd, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The first activation gives the keyboard to the form's initial focus.
  if (WinControl* initial = form_.initialFocus.empty() ? nullptr : Find(form_.initialFocus)) {
    // FocusTarget hands this to the keyboard at the first WM_SETFOCUS.
    focusedChild_ = initial->hwnd_;
  }
  AcceptDrops();
}

void WinWindow::RaiseLoadNotifications() {
  // Before this, loading_ keeps the moved and size events quiet; here they are forced with
  // `always` so the first values are reported even if unchanged.
  RaiseEvent(exists_, events_.attached, *this);
  loading_ = false;
  Raise(events_.created);
  RaiseMovedIfChanged(true);
  RaiseSizeIfChanged(true);
}

void WinWindow::RaiseMovedIfChanged(bool always) {
  if (!exists_ || loading_) return;
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  // The first show repeats the position the window was created at.
  if (!always && rc.left == lastLeft_ && rc.top == lastTop_) return;
  lastLeft_ = rc.left;
  lastTop_ = rc.top;
  Raise(events_.moved);
}

void WinWindow::RaiseSizeIfChanged(bool always) {
  if (!exists_ || loading_) return;
  RECT rc = ClientRect();
  // ClientRect starts at 0,0, so right and bottom are the client width and height.
  if (!always && rc.right == lastClientWidth_ && rc.bottom == lastClientHeight_) return;
  lastClientWidth_ = rc.right;
  lastClientHeight_ = rc.bottom;
  Raise(events_.sizeChanged);
}

void WinWindow::Show(int how) {
  if (!exists_) return;
  // WM_ACTIVATE arriving inside ShowWindow sees showing_ and leaves the first activation pending;
  // it is raised here, once, after ShowWindow returns.
  showing_ = true;
  ShowWindow(hwnd_, how);
  showing_ = false;
  if (firstActivationPending_ && exists_) {
    firstActivationPending_ = false;
    RaiseFirstActivated();
  }
}

void WinWindow::SetBorder(Border border) {
  if (!exists_ || border == border_) return;
  RECT outer;
  // The outer rectangle is read before the style change and applied again, so the outer size stays
  // put while the client area changes with the new frame.
  GetWindowRect(hwnd_, &outer);
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  style = (style & ~kBorderStyles) | BorderStyle(border, form_);
  border_ = border;
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
  RaiseSizeIfChanged(false);
}

bool WinWindow::StartDrag() {
  if (!form_.dragAnywhere || !exists_) return false;
  // The screen position of the current message, packed the way WM_NCLBUTTONDOWN expects it; with
  // capture released, HTCAPTION lets default processing run the title bar's move loop.
  DWORD pos = GetMessagePos();
  ReleaseCapture();
  SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(pos));
  return true;
}

void WinWindow::PaintTransparentLabels(HDC dc, const Text& parent) {
  for (std::size_t i : TransparentLabelsBackToFront(form_.controls, parent)) {
    WinControl& c = *controls_[i];
    // Labels that were not built or are hidden draw nothing.
    if (!c.hwnd_ || !c.Visible()) continue;
    std::wstring text = WindowTextOf(c.hwnd_);
    RECT rc = c.Rect();
    HGDIOBJ old = SelectObject(dc, c.font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorOf(c.form_.textColor, GetSysColor(COLOR_WINDOWTEXT)));
    // One line, never wrapped: a font wider than the form's is clipped at the
    // label's right edge instead of breaking onto a second line.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The previous font goes back so the DC is returned as it was received.
    SelectObject(dc, old);
  }
}

bool WinWindow::HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND: {
      WinControl* c = FindByHandle(reinterpret_cast<HWND>(lParam));
      // Only BN_CLICKED from push or styled buttons is handled; anything else goes on to
      // DefWindowProcW.
      if (!c || HIWORD(wParam) != BN_CLICKED) return false;
      if (c->form_.kind != ControlKind::kPushButton && c->form_.kind != ControlKind::kStyledButton) return false;
      RaiseEvent(exists_, events_.clicked, c->form_.name);
      *result = 0;
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      WinControl* c = item ? FindByHandle(item->hwndItem) : nullptr;
      if (!c || c->form_.kind != ControlKind::kStyledButton) return false;
      c->DrawStyledButton(*item);
      *result = TRUE;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      WinControl* c = FindByHandle(reinterpret_cast<HWND>(lParam));
      HBRUSH brush = c ? c->ColorFor(reinterpret_cast<HDC>(wParam)) : nullptr;
      // No brush means the control keeps the default colours.
      if (!brush) return false;
      *result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    default:
      return false;
  }
}

LRESULT WinWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_HOTKEY:
      // The intercept sees the hotkey before the window's own processing.
      if (hotkeyIntercept_) {
        // Called through a copy, so the call still works if it replaces hotkeyIntercept_.
        auto intercept = hotkeyIntercept_;
        intercept(static_cast<int>(wParam));
      }
      break;
    case kDestroyMessage:
      // DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns.
      if (exists_) DestroyWindow(hwnd_);
      return 0;
    case kFirstActivationMessage:
      if (exists_) RaiseFirstActivated();
      return 0;
    case WM_CLOSE:
      // Closing only queues kDestroyMessage; the window goes when that message is handled.
      RequestDestroy();
      return 0;
    case WM_SETFOCUS:
      // The keyboard goes to the control that had it, else to the first
      // control of the form that takes it.
      if (HWND target = FocusTarget()) {
        SetFocus(target);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // The focused child is remembered on deactivation, so the next WM_SETFOCUS gives the
      // keyboard back to it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focusedChild_ = focus;
      }
      // This happens only once and never while loading; inside ShowWindow it is left to Show,
      // otherwise it is posted and handled later as kFirstActivationMessage.
      if (LOWORD(wParam) != WA_INACTIVE && !activatedOnce_ && !loading_) {
        activatedOnce_ = true;
        if (showing_) {
          firstActivationPending_ = true;
        } else {
          PostMessageW(hwnd_, kFirstActivationMessage, 0, 0);
        }
      }
      break;
    case WM_SIZE:
      // A minimised window reports a zero client size; skipping it keeps the last size, so
      // restoring to that size raises nothing.
      if (wParam != SIZE_MINIMIZED) RaiseSizeIfChanged(false);
      break;
    case WM_MOVE:
      RaiseMovedIfChanged(false);
      break;
    case WM_LBUTTONDOWN:
      if (StartDrag()) return 0;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && HandleEscape()) return 0;
      break;
    case WM_PAINT: {
      // Without transparent labels on the window itself, painting is left to DefWindowProcW.
      if (!HasTransparentChildren(Text())) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      PaintTransparentLabels(dc, Text());
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DESTROY: {
      // The browsers are closed while the window still exists; their other resources are freed
      // only at WM_NCDESTROY.
      RevokeDrops();
      Raise(events_.destroying);
      for (auto& c : controls_) c->CloseBrowser();
      toolkit_.WindowDestroyed(*this);
      return 0;
    }
    case WM_NCDESTROY:
      // With the pointer cleared, any later message for this handle finds no WinWindow and goes to
      // DefWindowProcW.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      for (auto& c : controls_) {
        c->ReleaseResources();
        c->hwnd_ = nullptr;
      }
      exists_ = false;
      hwnd_ = nullptr;
      return 0;
    default:
      if (HandleControlMessage(message, wParam, lParam, &result)) return result;
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* self = nullptr;
  // Messages that arrive before WM_NCCREATE find no pointer and get default handling; hwnd_ is set
  // here so Build can use it before CreateWindowExW returns.
  if (message == WM_NCCREATE) {
    self = static_cast<WinWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<WinWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

}  // namespace ui

}  // namespace plimsar
