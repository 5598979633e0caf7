#include "ui/toolkit_win.h"

#include <ole2.h>
#include <shellapi.h>
#include <wincodec.h>

#include <algorithm>
#include <utility>

#include "text/codepage.h"
#include "ui/web_browser_win.h"

namespace ui {

std::wstring WideText(std::string_view text) {
  std::u16string units = ToUtf16(CodePage::kGbk, text);
  return std::wstring(units.begin(), units.end());
}

Text NarrowText(std::wstring_view text) {
  return FromUtf16(CodePage::kGbk, std::u16string(text.begin(), text.end()));
}

namespace {

constexpr wchar_t kWindowClass[] = L"PlimsarWindow";
constexpr wchar_t kPanelClass[] = L"PlimsarPanel";    // group boxes and picture boxes
constexpr wchar_t kLabelClass[] = L"PlimsarLabel";    // labels, transparent or not
constexpr wchar_t kBrowserClass[] = L"PlimsarBrowser";  // the host of a WebBrowser control

// A queued destruction request, and the first activation when it came later
// than the show that caused it.
constexpr UINT kDestroyMessage = WM_APP + 0x51;
constexpr UINT kFirstActivationMessage = WM_APP + 0x52;
constexpr int kFirstControlId = 1000;

// The styled push button's look: a flat blue face, darker while pressed.
constexpr COLORREF kStyledFace = RGB(0x2B, 0x7C, 0xD3);
constexpr COLORREF kStyledPressed = RGB(0x1B, 0x5A, 0xA0);
constexpr COLORREF kStyledEdge = RGB(0x17, 0x4E, 0x8C);

constexpr LONG_PTR kBorderStyles =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

COLORREF ColorOf(Color color, COLORREF fallback) {
  if (color == kDefaultColor) return fallback;
  if (color == kButtonFaceColor) return GetSysColor(COLOR_BTNFACE);
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

LONG_PTR BorderStyle(Border border, const WindowForm& form) {
  LONG_PTR boxes = (form.minimizeBox ? WS_MINIMIZEBOX : 0) | (form.maximizeBox ? WS_MAXIMIZEBOX : 0);
  switch (border) {
    case Border::kNormalResizable: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | boxes;
    case Border::kNormalFixed: return WS_CAPTION | WS_SYSMENU | boxes;
    case Border::kNone: break;
  }
  return WS_POPUP | WS_SYSMENU | boxes;
}

std::wstring WindowTextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return text;
}

template <typename T>
void ReleaseCom(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Decodes a JPEG (any format WIC knows) into a top-down 32-bit DIB section at
// its natural size. Needs COM on the thread.
HBITMAP DecodePicture(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  if (!data || size == 0) return nullptr;
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  HBITMAP bitmap = nullptr;
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame, &converted)) &&
      SUCCEEDED(converted->GetSize(&w, &h)) && w > 0 && h > 0) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && FAILED(converted->CopyPixels(nullptr, w * 4, w * 4 * h, static_cast<BYTE*>(bits)))) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  ReleaseCom(converted);
  ReleaseCom(frame);
  ReleaseCom(decoder);
  ReleaseCom(stream);
  ReleaseCom(factory);
  if (bitmap) {
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
  }
  return bitmap;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

// ------------------------------------------------------------------ WinControl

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

// ------------------------------------------------------------------- WinWindow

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
  // Stops raising notifications (the toolkit is going away).
  void Silence() { events_ = WindowEvents(); }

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

 private:
  HWND FocusTarget() const {
    auto takes = [](HWND c) { return c && IsWindow(c) && IsWindowVisible(c) && IsWindowEnabled(c); };
    if (takes(focusedChild_)) return focusedChild_;
    for (auto& c : controls_) {
      if (takes(c->hwnd_) && (GetWindowLongPtrW(c->hwnd_, GWL_STYLE) & WS_TABSTOP)) return c->hwnd_;
    }
    return nullptr;
  }
  void Raise(const std::function<void()>& notification) {
    if (!exists_ || !notification) return;
    auto copy = notification;  // a handler may replace the events meanwhile
    copy();
  }
  void RaiseSizeIfChanged(bool always);
  void RaiseMovedIfChanged(bool always);
  void RaiseFirstActivated() {
    UpdateWindow(hwnd_);
    Raise(events_.firstActivated);
  }
};

// ---------------------------------------------------------------- WinControl

bool WinControl::Visible() const {
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void WinControl::SetVisible(bool visible) {
  if (!window_.exists_ || !hwnd_) return;
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  if (form_.kind == ControlKind::kTransparentLabel) InvalidateBehind();
}

RECT WinControl::Rect() const {
  RECT rc = {0, 0, 0, 0};
  if (!hwnd_ || !window_.exists_) return rc;
  GetWindowRect(hwnd_, &rc);
  MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void WinControl::SetLeft(int left) {
  if (!window_.exists_ || !hwnd_) return;
  RECT rc = Rect();
  SetWindowPos(hwnd_, nullptr, left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinControl::SetWidth(int width) {
  if (!window_.exists_ || !hwnd_) return;
  RECT rc = Rect();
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
  return NarrowText(WindowTextOf(hwnd_));
}

void WinControl::SetText(std::string_view text) {
  if (!window_.exists_ || !hwnd_) return;
  SetWindowTextW(hwnd_, WideText(text).c_str());
  if (form_.kind == ControlKind::kTransparentLabel) {
    InvalidateBehind();
  } else if (form_.kind == ControlKind::kLabel) {
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void WinControl::SetAddress(std::string_view address) {
  if (!window_.exists_ || form_.kind != ControlKind::kWebBrowser) return;
  address_ = Text(address);
  if (browser_) browser_->Navigate(WideText(address));
}

void WinControl::InvalidateBehind() {
  HWND parent = GetParent(hwnd_);
  RECT rc = Rect();
  RedrawWindow(parent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void WinControl::Build(HWND parent, bool clipChildren) {
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (form_.visible ? WS_VISIBLE : 0);
  DWORD exStyle = 0;
  const wchar_t* cls = kLabelClass;
  std::wstring text = WideText(form_.text);
  switch (form_.kind) {
    case ControlKind::kGroupBox:
    case ControlKind::kPictureBox:
      cls = kPanelClass;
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
      text.clear();
      break;
  }
  hwnd_ = CreateWindowExW(exStyle, cls, text.c_str(), style, form_.left, form_.top, std::max(form_.width, 0),
                          std::max(form_.height, 0), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), window_.toolkit_.Instance(), this);
  if (!hwnd_) return;
  if (form_.font.face.empty()) {
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else {
    font_ = CreateFontW(-form_.font.height, 0, 0, 0, form_.font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        static_cast<DWORD>(form_.font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, WideText(form_.font.face).c_str());
    ownsFont_ = font_ != nullptr;
    if (!font_) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  switch (form_.kind) {
    case ControlKind::kEdit:
    case ControlKind::kPushButton:
    case ControlKind::kStyledButton:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      originalProc_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyProc)));
      break;
    case ControlKind::kPictureBox:
      picture_ = DecodePicture(form_.picture, form_.pictureSize, &pictureWidth_, &pictureHeight_);
      break;
    case ControlKind::kWebBrowser: {
      WinControl* self = this;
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
  if (browser_) browser_->Close();
}

void WinControl::ReleaseResources() {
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
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  if (form_.kind == ControlKind::kGroupBox) {
    // No title: the frame runs along the box's own edges.
    DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
  } else if (picture_) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture_);
    BitBlt(dc, 0, 0, pictureWidth_, pictureHeight_, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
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
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

void WinControl::DrawStyledButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  bool disabled = (item.itemState & ODS_DISABLED) != 0;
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
  if (pressed) OffsetRect(&rc, 1, 1);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

HBRUSH WinControl::ColorFor(HDC dc) {
  if (form_.textColor == kDefaultColor && form_.backColor == kDefaultColor) return nullptr;
  COLORREF back = ColorOf(form_.backColor, GetSysColor(form_.kind == ControlKind::kEdit ? COLOR_WINDOW : COLOR_BTNFACE));
  SetTextColor(dc, ColorOf(form_.textColor, GetSysColor(COLOR_WINDOWTEXT)));
  SetBkColor(dc, back);
  if (!brush_) brush_ = CreateSolidBrush(back);
  return brush_;
}

// ------------------------------------------------------------------ WinWindow

void WinWindow::Build() {
  LONG_PTR style = BorderStyle(border_, form_) | WS_CLIPSIBLINGS;
  if (!HasTransparentChildren(Text())) style |= WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | (form_.topmost ? WS_EX_TOPMOST : 0);
  int left = (GetSystemMetrics(SM_CXSCREEN) - form_.outerWidth) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - form_.outerHeight) / 2;
  CreateWindowExW(exStyle, kWindowClass, WideText(form_.caption).c_str(), static_cast<DWORD>(style), left, top,
                  form_.outerWidth, form_.outerHeight, nullptr, nullptr, toolkit_.Instance(), this);
  if (!hwnd_) return;
  exists_ = true;

  for (std::size_t i = 0; i < form_.controls.size(); ++i) {
    controls_.push_back(std::make_unique<WinControl>(*this, form_.controls[i], kFirstControlId + static_cast<int>(i)));
  }
  // Parents first: a control is made once its parent exists; a parent that is
  // not in the form means the window.
  std::vector<bool> made(controls_.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      if (made[i]) continue;
      WinControl& c = *controls_[i];
      HWND parent = hwnd_;
      if (!c.form_.parent.empty()) {
        WinControl* p = Find(c.form_.parent);
        if (p && p != &c) {
          if (!p->hwnd_) continue;
          parent = p->hwnd_;
        }
      }
      c.Build(parent, !HasTransparentChildren(c.form_.name));
      made[i] = true;
      progress = true;
    }
  }
  // Stacking: among the children of one parent, the first of the form lies in
  // front.
  std::vector<HWND> previous;
  std::vector<HWND> parents;
  for (auto& c : controls_) {
    if (!c->hwnd_) continue;
    HWND parent = GetParent(c->hwnd_);
    auto at = std::find(parents.begin(), parents.end(), parent);
    HWND after = HWND_TOP;
    if (at == parents.end()) {
      parents.push_back(parent);
      previous.push_back(c->hwnd_);
    } else {
      std::size_t k = static_cast<std::size_t>(at - parents.begin());
      after = previous[k];
      previous[k] = c->hwnd_;
    }
    SetWindowPos(c->hwnd_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The first activation gives the keyboard to the form's initial focus.
  if (WinControl* initial = form_.initialFocus.empty() ? nullptr : Find(form_.initialFocus)) {
    focusedChild_ = initial->hwnd_;
  }
}

void WinWindow::RaiseLoadNotifications() {
  if (exists_ && events_.attached) {
    auto attached = events_.attached;
    attached(*this);
  }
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
  if (!always && rc.right == lastClientWidth_ && rc.bottom == lastClientHeight_) return;
  lastClientWidth_ = rc.right;
  lastClientHeight_ = rc.bottom;
  Raise(events_.sizeChanged);
}

void WinWindow::Show(int how) {
  if (!exists_) return;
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
  DWORD pos = GetMessagePos();
  ReleaseCapture();
  SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(pos));
  return true;
}

void WinWindow::PaintTransparentLabels(HDC dc, const Text& parent) {
  // Back to front: the form lists the front child first.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    WinControl& c = **it;
    if (c.form_.kind != ControlKind::kTransparentLabel || c.form_.parent != parent || !c.hwnd_ || !c.Visible()) {
      continue;
    }
    std::wstring text = WindowTextOf(c.hwnd_);
    RECT rc = c.Rect();
    HGDIOBJ old = SelectObject(dc, c.font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorOf(c.form_.textColor, GetSysColor(COLOR_WINDOWTEXT)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
  }
}

bool WinWindow::HandleControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND: {
      WinControl* c = FindByHandle(reinterpret_cast<HWND>(lParam));
      if (!c || HIWORD(wParam) != BN_CLICKED) return false;
      if (c->form_.kind != ControlKind::kPushButton && c->form_.kind != ControlKind::kStyledButton) return false;
      if (exists_ && events_.clicked) {
        auto clicked = events_.clicked;
        clicked(c->form_.name);
      }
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
        auto intercept = hotkeyIntercept_;
        intercept(static_cast<int>(wParam));
      }
      break;
    case kDestroyMessage:
      if (exists_) DestroyWindow(hwnd_);
      return 0;
    case kFirstActivationMessage:
      if (exists_) RaiseFirstActivated();
      return 0;
    case WM_CLOSE:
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
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focusedChild_ = focus;
      }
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
      if (wParam != SIZE_MINIMIZED) RaiseSizeIfChanged(false);
      break;
    case WM_MOVE:
      RaiseMovedIfChanged(false);
      break;
    case WM_LBUTTONDOWN:
      if (StartDrag()) return 0;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE && CloseOnEscape()) return 0;
      break;
    case WM_PAINT: {
      if (!HasTransparentChildren(Text())) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      PaintTransparentLabels(dc, Text());
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_DESTROY: {
      Raise(events_.destroying);
      for (auto& c : controls_) c->CloseBrowser();
      toolkit_.WindowDestroyed(*this);
      return 0;
    }
    case WM_NCDESTROY:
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

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinWindow* self = nullptr;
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

// Panels, labels and browser hosts.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinControl* self = nullptr;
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
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default:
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
  if (message == WM_KEYDOWN) {
    if (wParam == VK_ESCAPE && self->window_.CloseOnEscape()) return 0;
    if (self->form_.kind == ControlKind::kEdit) {
      self->window_.RaiseKeyDown(self->form_.name, static_cast<int>(wParam));
      if (!IsWindow(hwnd)) return 0;
    }
  } else if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

}  // namespace

// ------------------------------------------------------------------ WinToolkit

WinToolkit::WinToolkit(HINSTANCE instance) : instance_(instance ? instance : GetModuleHandleW(nullptr)) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));

  wc.lpfnWndProc = &WindowProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  wc.hIcon = nullptr;
  wc.lpfnWndProc = &ControlProc;
  wc.lpszClassName = kPanelClass;
  RegisterClassExW(&wc);
  wc.lpszClassName = kLabelClass;
  RegisterClassExW(&wc);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kBrowserClass;
  RegisterClassExW(&wc);
}

WinToolkit::~WinToolkit() {
  // Windows still open go without notifications: the program is ending.
  bool quit = quitOnLastWindow_;
  quitOnLastWindow_ = false;
  for (auto& w : windows_) {
    w->Silence();
    if (w->exists_) DestroyWindow(w->hwnd_);
  }
  quitOnLastWindow_ = quit;
}

bool WinToolkit::InitializeOle() { return SUCCEEDED(OleInitialize(nullptr)); }

void WinToolkit::UninitializeOle() { OleUninitialize(); }

WinWindow& WinToolkit::Create(const WindowForm& form, WindowEvents events) {
  windows_.push_back(std::make_unique<WinWindow>(*this, form, std::move(events)));
  WinWindow& w = *windows_.back();
  w.Build();
  w.RaiseLoadNotifications();
  return w;
}

Window* WinToolkit::Load(const WindowForm& form, WindowEvents events) {
  WinWindow& w = Create(form, std::move(events));
  if (w.exists_ && form.visible) w.Show(SW_SHOWNORMAL);
  return &w;
}

void WinToolkit::LoadDialog(const WindowForm& form, WindowEvents events) {
  WinWindow& w = Create(form, std::move(events));
  std::vector<std::pair<WinWindow*, bool>> others;
  for (auto& o : windows_) {
    if (o.get() == &w || !o->exists_) continue;
    others.emplace_back(o.get(), IsWindowEnabled(o->hwnd_) != FALSE);
    EnableWindow(o->hwnd_, FALSE);
  }
  if (w.exists_) w.Show(SW_SHOWNORMAL);
  MSG msg;
  while (w.exists_) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit message belongs to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  for (auto& [o, enabled] : others) {
    if (o->exists_) EnableWindow(o->hwnd_, enabled ? TRUE : FALSE);
  }
  // The dialog went while the others were still disabled, so none of them
  // took the activation: hand it to the first that can take it.
  HWND active = GetActiveWindow();
  if (!active || !IsWindowVisible(active)) {
    for (auto& [o, enabled] : others) {
      if (o->exists_ && IsWindowVisible(o->hwnd_) && IsWindowEnabled(o->hwnd_)) {
        SetForegroundWindow(o->hwnd_);
        SetActiveWindow(o->hwnd_);
        break;
      }
    }
  }
}

bool WinToolkit::AnyWindowExists() const {
  return std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w->exists_; });
}

void WinToolkit::WindowDestroyed(WinWindow& window) {
  window.exists_ = false;
  if (quitOnLastWindow_ && !AnyWindowExists()) PostQuitMessage(0);
}

int WinToolkit::RunMessageLoop() {
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int WinToolkit::ShowMessageBox(std::string_view text, std::string_view title, int style) {
  HWND active = GetActiveWindow();
  int answer = MessageBoxW(nullptr, WideText(text).c_str(), WideText(title).c_str(),
                           static_cast<UINT>(style) | MB_TASKMODAL);
  // The box had no owner and the program's windows were disabled when it went,
  // so none took the activation back: give it to the one that had it.
  for (auto& w : windows_) {
    if (w->exists_ && w->hwnd_ == active && GetActiveWindow() != active && IsWindowVisible(active) &&
        IsWindowEnabled(active)) {
      SetForegroundWindow(active);
      SetActiveWindow(active);
    }
  }
  return answer;
}

void WinToolkit::OpenWithShell(std::string_view address) {
  HWND owner = FindWindowW(nullptr, L"Microsoft Internet Explorer");
  ShellExecuteW(owner, L"open", WideText(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void WinToolkit::InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) {
  auto* w = dynamic_cast<WinWindow*>(&owner);
  if (!w || !w->exists_ || w->hotkeyIntercept_) return;
  w->hotkeyIntercept_ = std::move(onHotkey);
}

bool WinToolkit::RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) {
  auto* w = dynamic_cast<WinWindow*>(&owner);
  if (!w || !w->exists_) return false;
  return ::RegisterHotKey(w->hwnd_, id, modifiers, virtualKey) != FALSE;
}

void WinToolkit::ExitProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

HWND WinToolkit::ControlHandle(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  return c ? c->hwnd_ : nullptr;
}

Text WinToolkit::ControlNameOf(Window& window, HWND hwnd) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w && hwnd ? w->FindByHandle(hwnd) : nullptr;
  return c ? c->form_.name : Text();
}

std::wstring WinToolkit::BrowserLocation(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  return c && c->browser_ ? c->browser_->LocationUrl() : std::wstring();
}

IDispatch* WinToolkit::BrowserEventSink(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  return c && c->browser_ ? c->browser_->EventSink() : nullptr;
}

IDispatch* WinToolkit::BrowserDispatch(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  return c && c->browser_ ? c->browser_->ControlDispatch() : nullptr;
}

}  // namespace ui
