// Links dropped on the Win32 windows: an OLE drop target on the window and on
// each of its controls that takes a URL (UniformResourceLocatorW) or text
// (CF_UNICODETEXT), converted from UTF-16, and raises the window's `dropped`
// notification from the message loop once the drag has ended.
#include <ole2.h>

#include <deque>
#include <string>
#include <utility>

#include "text/codepage.h"
#include "ui/window_win.h"

namespace plimsar {

namespace ui {

namespace {

// The clipboard format browsers put a dragged link in.
CLIPFORMAT UrlFormat() {
  static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW"));
  return format;
}

FORMATETC TextFormat(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Reads the UTF-16 text of `format` in `data` into `text`, up to its first
// zero; false when `data` has none.
bool ReadText(IDataObject* data, CLIPFORMAT format, std::u16string* text) {
  FORMATETC wanted = TextFormat(format);
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&wanted, &medium))) return false;
  bool read = false;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    const SIZE_T bytes = GlobalSize(medium.hGlobal);
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(medium.hGlobal))) {
      const std::size_t count = bytes / sizeof(char16_t);
      std::size_t n = 0;
      while (n < count && units[n] != u'\0') ++n;
      text->assign(units, n);
      GlobalUnlock(medium.hGlobal);
      read = true;
    }
  }
  ReleaseStgMedium(&medium);
  return read;
}

bool Offers(IDataObject* data, CLIPFORMAT format) {
  FORMATETC wanted = TextFormat(format);
  return data != nullptr && data->QueryGetData(&wanted) == S_OK;
}

// The effect a drop of a link has: a copy where the source allows one.
DWORD EffectOf(DWORD allowed) {
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

// Drops taken and not yet raised: the window and the text, handed out from a
// thread timer so that the handler runs after the drag source has finished.
struct PendingDrop {
  WinWindow* window;
  Text text;
};
std::deque<PendingDrop> pendingDrops;
UINT_PTR deliveryTimer = 0;

void CALLBACK DeliverDrops(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, deliveryTimer);
  deliveryTimer = 0;
  while (!pendingDrops.empty()) {
    PendingDrop drop = std::move(pendingDrops.front());
    pendingDrops.pop_front();
    RaiseEvent(drop.window->exists_, drop.window->events_.dropped, drop.text, false);
  }
}

// The drop target of one window (shared by its controls).
class LinkDropTarget final : public IDropTarget {
 public:
  explicit LinkDropTarget(WinWindow& window) : window_(window) {}
  virtual ~LinkDropTarget() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    accepting_ = Offers(data, UrlFormat()) || Offers(data, CF_UNICODETEXT);
    *effect = accepting_ ? EffectOf(*effect) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = accepting_ ? EffectOf(*effect) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepting_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    accepting_ = false;
    std::u16string units;
    if (!ReadText(data, UrlFormat(), &units) && !ReadText(data, CF_UNICODETEXT, &units)) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    *effect = EffectOf(*effect);
    pendingDrops.push_back({&window_, FromUtf16(CodePage::kGbk, units)});
    if (deliveryTimer == 0) deliveryTimer = SetTimer(nullptr, 0, 0, &DeliverDrops);
    return S_OK;
  }

 private:
  WinWindow& window_;
  ULONG references_ = 1;
  bool accepting_ = false;
};

}  // namespace

void WinWindow::AcceptDrops() {
  if (!events_.dropped || dropTarget_) return;
  dropTarget_ = new LinkDropTarget(*this);
  // Any part of the window takes the drop: OLE looks for a target only on
  // the window under the pointer.
  RegisterDragDrop(hwnd_, dropTarget_);
  for (auto& c : controls_) {
    if (c->hwnd_) RegisterDragDrop(c->hwnd_, dropTarget_);
  }
}

void WinWindow::RevokeDrops() {
  if (!dropTarget_) return;
  RevokeDragDrop(hwnd_);
  for (auto& c : controls_) {
    if (c->hwnd_) RevokeDragDrop(c->hwnd_);
  }
  dropTarget_->Release();
  dropTarget_ = nullptr;
  for (auto it = pendingDrops.begin(); it != pendingDrops.end();) {
    it = it->window == this ? pendingDrops.erase(it) : it + 1;
  }
}

}  // namespace ui

}  // namespace plimsar
