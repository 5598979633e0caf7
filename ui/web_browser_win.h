// The system's WebBrowser control hosted in a child window through the OLE
// container interfaces (client site, in-place site and frame), with its
// DWebBrowserEvents2 events received through a connection point. Every download
// the control would start is refused without a prompt.
#ifndef PLIMSAR_UI_WEB_BROWSER_WIN_H_
#define PLIMSAR_UI_WEB_BROWSER_WIN_H_

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

namespace plimsar {

namespace ui {

class BrowserSite;

// One WebBrowser control filling the client area of `host`. Needs OLE
// initialised on the calling thread; without it (or when the control cannot be
// created) the browser stays empty and every call does nothing.
class EmbeddedBrowser {
 public:
  // `frame` is the top-level window the control takes as its frame;
  // `onDocumentReady` runs on each DocumentComplete of the top document.
  EmbeddedBrowser(HWND host, HWND frame, std::function<void()> onDocumentReady);
  ~EmbeddedBrowser();
  EmbeddedBrowser(const EmbeddedBrowser&) = delete;
  EmbeddedBrowser& operator=(const EmbeddedBrowser&) = delete;

  // Whether the control was created and activated in place.
  bool Active() const;
  // Navigates to `address` (also when it is the address shown already); a
  // non-empty `referer` goes with the request as its Referer header.
  void Navigate(const std::wstring& address, const std::wstring& referer = {});
  // Fits the control to the host's client area.
  void FitToHost();
  // The address the control reports as its location.
  std::wstring LocationUrl() const;
  // Disconnects the events and closes the control; later calls do nothing.
  void Close();
  // The DWebBrowserEvents2 sink the control calls, and the control's own
  // IDispatch; each with a reference for the caller, nullptr when there is
  // none.
  IDispatch* EventSink() const;
  IDispatch* ControlDispatch() const;
  // The control's client site (as the control sees it), with a reference for
  // the caller.
  IUnknown* Site() const;
  // How many downloads the control tried to start and was refused.
  int RefusedDownloads() const;

 private:
  BrowserSite* site_ = nullptr;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_WEB_BROWSER_WIN_H_
