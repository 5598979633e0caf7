#include "ui/web_browser_win.h"

#include <docobj.h>
#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
#include <oleidl.h>
#include <servprov.h>

#include <utility>

namespace plimsar {

namespace ui {

// The container side of one control: client site, in-place site, a minimal
// in-place frame, the IDispatch that receives DWebBrowserEvents2, and the
// download manager the control asks its site for. One reference-counted object
// serves all of them.
//
// A page saves nothing: every download the control would start is refused
// before a byte is fetched, twice over. FileDownload is cancelled for anything
// that is not a document the control shows itself, and the site offers its own
// IDownloadManager (through IServiceProvider), which takes every download and
// starts none of them, so the control's own download dialog never shows.
class BrowserSite final : public IOleClientSite,
                    public IOleInPlaceSite,
                    public IOleInPlaceFrame,
                    public IDispatch,
                    public IServiceProvider,
                    public IDownloadManager {
 public:
  BrowserSite(HWND host, HWND frame, std::function<void()> onDocumentReady)
      : host_(host), frame_(frame), onDocumentReady_(std::move(onDocumentReady)) {}

  bool Create() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_)))) {
      return false;
    }
    object_->SetClientSite(static_cast<IOleClientSite*>(this));
    OleSetContainedObject(object_, TRUE);
    RECT rc;
    GetClientRect(host_, &rc);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, host_,
                               &rc))) {
      Close();
      return false;
    }
    object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
    object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_));
    if (!browser_) {
      Close();
      return false;
    }
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_))) {
        if (FAILED(events_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
          events_->Release();
          events_ = nullptr;
        }
      }
      container->Release();
    }
    // Pages come from the network, and the browser may show its own dialogs.
    browser_->put_Offline(VARIANT_FALSE);
    browser_->put_Silent(VARIANT_FALSE);
    // A link dropped on the browser goes to its window, which plays it; the
    // browser would open the page itself.
    browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
    return true;
  }

  void Close() {
    if (events_) {
      events_->Unadvise(cookie_);
      events_->Release();
      events_ = nullptr;
    }
    if (inPlace_) {
      inPlace_->InPlaceDeactivate();
      inPlace_->Release();
      inPlace_ = nullptr;
    }
    if (browser_) {
      browser_->Release();
      browser_ = nullptr;
    }
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
      object_->Release();
      object_ = nullptr;
    }
    onDocumentReady_ = nullptr;
  }

  bool Active() const { return browser_ != nullptr; }

  IDispatch* Dispatch() const {
    IDispatch* dispatch = nullptr;
    if (browser_) browser_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    return dispatch;
  }

  void Navigate(const std::wstring& address, const std::wstring& referer) {
    if (!browser_) return;
    BSTR url = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
    VARIANT empty;
    VariantInit(&empty);
    // Extra request headers go with the navigation's first request.
    VARIANT headers;
    VariantInit(&headers);
    if (!referer.empty()) {
      const std::wstring block = L"Referer: " + referer + L"\r\n";
      headers.vt = VT_BSTR;
      headers.bstrVal = SysAllocStringLen(block.data(), static_cast<UINT>(block.size()));
    }
    browser_->Navigate(url, &empty, &empty, &empty, &headers);
    VariantClear(&headers);
    SysFreeString(url);
  }

  void Fit() {
    if (!inPlace_) return;
    RECT rc;
    GetClientRect(host_, &rc);
    inPlace_->SetObjectRects(&rc, &rc);
  }

  std::wstring Location() const {
    std::wstring result;
    BSTR url = nullptr;
    if (browser_ && SUCCEEDED(browser_->get_LocationURL(&url)) && url) {
      result.assign(url, SysStringLen(url));
      SysFreeString(url);
    }
    return result;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) || IsEqualIID(riid, IID_IOleInPlaceFrame)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_DWebBrowserEvents2)) {
      *out = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(riid, IID_IServiceProvider)) {
      *out = static_cast<IServiceProvider*>(this);
    } else if (IsEqualIID(riid, __uuidof(IDownloadManager))) {
      *out = static_cast<IDownloadManager*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (for the site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = host_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (frame) {
      *frame = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
    }
    if (document) *document = nullptr;
    if (position) GetClientRect(host_, position);
    if (clip) GetClientRect(host_, clip);
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = frame_;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT rect) override {
    if (inPlace_ && rect) inPlace_->SetObjectRects(rect, rect);
    return S_OK;
  }

  // IOleInPlaceUIWindow / IOleInPlaceFrame: no menus, tools or status bar.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IServiceProvider: the control asks for a download manager (the service
  // SID_SDownloadManager is __uuidof(IDownloadManager)) before it shows its own
  // download dialog. Nothing else is offered.
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(service, __uuidof(IDownloadManager))) return E_NOINTERFACE;
    return QueryInterface(riid, out);
  }

  // IDownloadManager: S_OK tells the control the download is taken care of;
  // no binding is started, so nothing is fetched and no file is written.
  STDMETHODIMP Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
    ++refusedDownloads_;
    return S_OK;
  }

  // How many downloads this site refused (FileDownload cancelled, or the
  // download manager called).
  int RefusedDownloads() const { return refusedDownloads_; }

  // IDispatch: the DWebBrowserEvents2 sink.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id == DISPID_FILEDOWNLOAD) {
      CancelDownload(params);
      return S_OK;
    }
    if (id == DISPID_DOCUMENTCOMPLETE && IsTopDocument(params)) {
      // Medium font size once a document is there to apply it to.
      if (browser_) {
        VARIANT zoom;
        VariantInit(&zoom);
        zoom.vt = VT_I4;
        zoom.lVal = 2;
        browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
      }
      // The handler may close this browser: keep the site alive meanwhile.
      AddRef();
      if (auto ready = onDocumentReady_) ready();
      Release();
    }
    return S_OK;
  }

 private:
  ~BrowserSite() = default;

  // FileDownload(ActiveDocument, Cancel): Cancel is the last argument (the
  // first in rgvarg), ActiveDocument before it (missing before Internet
  // Explorer 7). A document the control shows itself goes on; anything else
  // would be saved to a file, and is cancelled.
  void CancelDownload(DISPPARAMS* params) {
    if (!params || params->cArgs < 1 || !params->rgvarg) return;
    VARIANT& cancel = params->rgvarg[0];
    if (cancel.vt != (VT_BOOL | VT_BYREF) || !cancel.pboolVal) return;
    if (params->cArgs >= 2) {
      const VARIANT& active = params->rgvarg[1];
      if (active.vt == VT_BOOL && active.boolVal != VARIANT_FALSE) return;
    }
    *cancel.pboolVal = VARIANT_TRUE;
    ++refusedDownloads_;
  }

  // DocumentComplete names the browser whose document is done: the control
  // itself for the top document, a frame's browser otherwise.
  bool IsTopDocument(DISPPARAMS* params) const {
    if (!params || params->cArgs < 2 || !browser_) return false;
    VARIANT& first = params->rgvarg[params->cArgs - 1];
    IUnknown* which = nullptr;
    if (first.vt == VT_DISPATCH) which = first.pdispVal;
    if (first.vt == (VT_DISPATCH | VT_BYREF) && first.ppdispVal) which = *first.ppdispVal;
    if (!which) return true;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    which->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    bool same = a == b;
    if (a) a->Release();
    if (b) b->Release();
    return same;
  }

  ULONG refs_ = 1;
  HWND host_;
  HWND frame_;
  std::function<void()> onDocumentReady_;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IOleInPlaceObject* inPlace_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
  int refusedDownloads_ = 0;
};

EmbeddedBrowser::EmbeddedBrowser(HWND host, HWND frame, std::function<void()> onDocumentReady)
    : site_(new BrowserSite(host, frame, std::move(onDocumentReady))) {
  site_->Create();
}

EmbeddedBrowser::~EmbeddedBrowser() {
  Close();
  site_->Release();
}

bool EmbeddedBrowser::Active() const { return site_->Active(); }
void EmbeddedBrowser::Navigate(const std::wstring& address, const std::wstring& referer) {
  site_->Navigate(address, referer);
}
void EmbeddedBrowser::FitToHost() { site_->Fit(); }
std::wstring EmbeddedBrowser::LocationUrl() const { return site_->Location(); }
void EmbeddedBrowser::Close() { site_->Close(); }

IDispatch* EmbeddedBrowser::EventSink() const {
  if (!site_->Active()) return nullptr;
  IDispatch* sink = static_cast<IDispatch*>(site_);
  sink->AddRef();
  return sink;
}

IDispatch* EmbeddedBrowser::ControlDispatch() const { return site_->Dispatch(); }

IUnknown* EmbeddedBrowser::Site() const {
  IUnknown* site = static_cast<IOleClientSite*>(site_);
  site->AddRef();
  return site;
}

int EmbeddedBrowser::RefusedDownloads() const { return site_->RefusedDownloads(); }

}  // namespace ui

}  // namespace plimsar
