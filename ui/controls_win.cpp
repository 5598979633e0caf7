// The controls of the Win32 toolkit's windows: the system's edit box and
// buttons, and our own panels, labels and browser hosts.
#include "ui/window_win.h"

#include "ui/picture_win.h"

namespace plimsar {

namespace ui {

// The WS_VISIBLE style bit is read, so a control whose own flag is set counts as visible even
// under a hidden parent. No window gives false.
bool WinControl::Visible() const {
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void WinControl::SetVisible(bool visible) {
  if (!window_.exists_ || !hwnd_) return;
  // SW_SHOWNA shows the control without activating it. A transparent label's text is painted by
  // its parent, so the area behind it is redrawn when it appears or disappears.
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  if (form_.kind == ControlKind::kTransparentLabel) InvalidateBehind();
}

RECT WinControl::Rect() const {
  RECT rc = {0, 0, 0, 0};
  if (!hwnd_ || !window_.exists_) return rc;
  GetWindowRect(hwnd_, &rc);
  // GetWindowRect gives screen coordinates. Mapping both corners into the parent's client area
  // gives the rect that the setters and InvalidateBehind use.
  MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void WinControl::SetLeft(int left) {
  if (!window_.exists_ || !hwnd_) return;
  RECT rc = Rect();
  // Only the left edge changes: the top comes from the current rect and the size is kept.
  SetWindowPos(hwnd_, nullptr, left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinControl::SetWidth(int width) {
  if (!window_.exists_ || !hwnd_) return;
  RECT rc = Rect();
  // The height comes from the current rect, and a negative width becomes 0.
  SetWindowPos(hwnd_, nullptr, 0, 0, std::max(width, 0), rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinControl::SetHeight(int height) {
  if (!window_.exists_ || !hwnd_) return;
  RECT rc = Rect();
  SetWindowPos(hwnd_, nullptr, 0, 0, rc.right - rc.left, std::max(height, 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Text WinControl::GetText() const {
  if (!window_.exists_ || !hwnd_) return Text();
  // The text is read from the window each time, so whatever was typed into an edit box is
  // included, then converted from wide to narrow text.
  return NarrowText(WindowTextOf(hwnd_));
}

void WinControl::SetText(std::string_view text) {
  if (!window_.exists_ || !hwnd_) return;
  SetWindowTextW(hwnd_, WideText(text).c_str());
  // A transparent label repaints what its parent shows behind it. A label is invalidated with
  // erasing, so PaintLabel draws the new window text.
  if (form_.kind == ControlKind::kTransparentLabel) {
    InvalidateBehind();
  } else if (form_.kind == ControlKind::kLabel) {
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void WinControl::SetAddress(std::string_view address) { SetPlayerAddress(address, {}); }

void WinControl::SetPlayerAddress(std::string_view address, std::string_view referer) {
  if (!window_.exists_ || form_.kind != ControlKind::kWebBrowser) return;
  // Address_ is recorded even without a browser, but navigation happens only when browser_ is set.
  address_ = Text(address);
  if (browser_) browser_->Navigate(WideText(address), WideText(referer));
}

void WinControl::InvalidateBehind() {
  HWND parent = GetParent(hwnd_);
  RECT rc = Rect();
  // RDW_ALLCHILDREN also repaints the sibling controls inside that rect.
  RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void WinControl::Build(HWND parent, bool clipChildren) {
  // Controls hidden by the form are created without WS_VISIBLE. Sibling clipping keeps overlapping
  // controls from painting over each other.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (form_.visible ? WS_VISIBLE : 0);
  DWORD exStyle = 0;
  const wchar_t* cls = kLabelClass;
  std::wstring text = WideText(form_.text);
  switch (form_.kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kPictureBox:
      cls = kPanelClass;
      // Panels clip their children only when the caller asks for it.
      style |= clipChildren ? WS_CLIPCHILDREN : 0;
      break;
    case ControlKind::kLabel:
    case ControlKind::kTransparentLabel:
      cls = kLabelClass;
      break;
    case ControlKind::kEdit:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kPushButton:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::kStyledButton:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_OWNERDRAW;
      break;
    case ControlKind::kWebBrowser:
      cls = kBrowserClass;
      style |= WS_CLIPCHILDREN;
      // A browser's form text is its address, loaded below, not its window text.
      text.clear();
      break;
  }
  // The control's id travels as the HMENU, so notifications to the parent carry it. This control
  // is the creation parameter that ControlProc stores on WM_NCCREATE. Negative sizes become 0.
  hwnd_ = CreateWindowExW(exStyle, cls, text.c_str(), style, form_.left, form_.top, std::max(form_.width, 0),
                          std::max(form_.height, 0), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), window_.toolkit_.Instance(), this);
  // If creation fails, hwnd_ stays null and every setter returns early.
  if (!hwnd_) return;
  if (form_.font.face.empty()) {
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else {
    // A negative height asks GDI for that character height in pixels. OwnsFont_ is set only for a
    // created font, so ReleaseResources never deletes the stock font.
    font_ = CreateFontW(-form_.font.height, 0, 0, 0, form_.font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        static_cast<DWORD>(form_.font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideText(form_.font.face).c_str());
    ownsFont_ = font_ != nullptr;
    if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  // The system edit box and buttons take their font from this message. The own classes ignore it
  // in ControlProc and answer WM_GETFONT from font_ instead.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  switch (form_.kind) {
    case ControlKind::kEdit:
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton:
      // The control pointer is stored before the window procedure is swapped, because KeyProc
      // looks it up there on its first message.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      originalProc_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyProc)));
      break;
    case ControlKind::kPictureBox:
      // The decoded size lets PaintPanel copy the picture at its natural size.
      picture_ = DecodePicture(form_.picture, form_.pictureSize, &pictureWidth_, &pictureHeight_);
      break;
    case ControlKind::kWebBrowser: {
      WinControl* self = this;
      // The callback captures a plain pointer to this control. The form's first address is loaded
      // only after browser_ is set, since SetPlayerAddress navigates only through it.
      browser_ = std::make_unique<EmbeddedBrowser>(hwnd_, window_.hwnd_,
                                                   [self] { self->window_.RaiseDocumentReady(self->form_.name); });
      if (!form_.text.empty()) SetAddress(form_.text);
      break;
    }
    default:
      break;
  }
}

void WinControl::CloseBrowser() {
  // Closing leaves browser_ in place; ReleaseResources destroys it.
  if (browser_) browser_->Close();
}

void WinControl::ReleaseResources() {
  // Each handle is cleared after release, so a second call releases nothing twice.
  browser_.reset();
  if (ownsFont_ && font_) DeleteObject(font_);
  font_ = nullptr;
  ownsFont_ = false;
  if (brush_) DeleteObject(brush_);
  brush_ = nullptr;
  if (picture_) DeleteObject(picture_);
  picture_ = nullptr;
}

void WinControl::PaintPanel(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  COLORREF back = ColorOf(form_.backColor, GetSysColor(COLOR_BTNFACE));
  // The brush is made and deleted on each paint, so a changed back color shows on the next paint.
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  if (form_.kind == ControlKind::kGroupBox) {
    // No title: the frame runs along the box's own edges.
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
  } else if (picture_) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture_);
    // The picture is copied at natural size from the top-left, and the window clips whatever does
    // not fit.
    BitBlt(dc, 0, 0, pictureWidth_, pictureHeight_, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  // The transparent labels for this panel's name are drawn last, over the background and picture.
  window_.PaintTransparentLabels(dc, form_.name);
}

void WinControl::PaintLabel(HDC dc) {
  // A transparent label's text is painted by its parent over what lies behind.
  if (form_.kind == ControlKind::kTransparentLabel) return;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH brush = CreateSolidBrush(ColorOf(form_.backColor, GetSysColor(COLOR_BTNFACE)));
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  std::wstring text = WindowTextOf(hwnd_);
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorOf(form_.textColor, GetSysColor(COLOR_WINDOWTEXT)));
  // DT_WORDBREAK wraps within the client rect. DT_NOPREFIX shows "&" as written instead of
  // underlining the next character.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

void WinControl::DrawStyledButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // A disabled button always shows the shadow color, and a pressed one shows the fixed pressed
  // color whatever the form's back color.
  COLORREF face = disabled ? GetSysColor(COLOR_BTNSHADOW)
                           : pressed ? kStyledPressed : ColorOf(form_.backColor, kStyledFace);
  HBRUSH brush = CreateSolidBrush(face);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  HBRUSH edge = CreateSolidBrush(kStyledEdge);
  FrameRect(dc, &rc, edge);
  DeleteObject(edge);
  std::wstring text = WindowTextOf(item.hwndItem);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorOf(form_.textColor, RGB(0xFF, 0xFF, 0xFF)));
  // The label moves one pixel right and down while pressed, matching the padding shift of the GTK
  // styled button.
  if (pressed) OffsetRect(&rc, 1, 1);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) {
    // The focus rectangle sits three pixels inside the original rect, which the press does not
    // shift.
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

HBRUSH WinControl::ColorFor(HDC dc) {
  // With neither color set, the result is null so the system colors stay in place.
  if (form_.textColor == kDefaultColor && form_.backColor == kDefaultColor) return nullptr;
  COLORREF back = ColorOf(form_.backColor, GetSysColor(form_.kind == ControlKind::kEdit ? COLOR_WINDOW : COLOR_BTNFACE));
  SetTextColor(dc, ColorOf(form_.textColor, GetSysColor(COLOR_WINDOWTEXT)));
  SetBkColor(dc, back);
  // The brush is created on the first call and reused until ReleaseResources deletes it. An edit
  // box falls back to the window color, other controls to the button face.
  if (!brush_) brush_ = CreateSolidBrush(back);
  return brush_;
}

// Panels, labels and browser hosts.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinControl* self = nullptr;
  // WM_NCCREATE is the first message that carries the creation parameter. Any message before it
  // finds no control and goes to DefWindowProcW.
  if (message == WM_NCCREATE) {
    self = static_cast<WinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<WinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  ControlKind kind = self->form_.kind;
  LRESULT result = 0;
  switch (message) {
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased.
      if (kind != ControlKind::kWebBrowser) return 1;  // WM_PAINT covers everything
      break;
    case WM_PAINT: {
      if (kind == ControlKind::kWebBrowser) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (kind == ControlKind::kGroupBox || kind == ControlKind::kPictureBox) {
        self->PaintPanel(dc);
      } else {
        self->PaintLabel(dc);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      if (self->browser_) self->browser_->FitToHost();
      break;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(self->font_);
    case WM_SETFONT:
      return 0;  // the control keeps the font of its form
    case WM_LBUTTONDOWN:
      // A press on a label, group box or picture box is used up by the drag.
      if (kind != ControlKind::kWebBrowser && self->window_.StartDrag()) return 0;
      break;
    case WM_NCDESTROY:
      // Clearing the pointer sends any later message straight to DefWindowProcW.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default:
      // Other messages are offered to the owning window first; when it handles one, its result is
      // returned without default processing.
      if (self->window_.HandleControlMessage(message, wParam, lParam, &result)) return result;
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The controls that take the keyboard: Esc closes an escape-closes window as
// its close box does; in the edit box a key pressed down is announced, then
// reaches the edit box.
LRESULT CALLBACK KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->originalProc_) return DefWindowProcW(hwnd, message, wParam, lParam);
  WNDPROC original = self->originalProc_;
  // Escape is offered to the window first; when HandleEscape reports it handled, the key goes no
  // further.
  if (message == WM_KEYDOWN) {
    if (wParam == VK_ESCAPE && self->window_.HandleEscape()) return 0;
    if (self->form_.kind == ControlKind::kEdit) {
      // The raw key code is announced before the edit box sees the key. If the window no longer
      // exists after the handler, the original procedure is not called.
      self->window_.RaiseKeyDown(self->form_.name, static_cast<int>(wParam));
      if (!IsWindow(hwnd)) return 0;
    }
  } else if (message == WM_NCDESTROY) {
    // The original procedure is put back and the pointer cleared before the final call, which goes
    // through the copy held in original.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

}  // namespace ui

}  // namespace plimsar
