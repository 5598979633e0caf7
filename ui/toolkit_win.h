// The Windows implementation of the form toolkit: real top-level windows and
// child controls made with the wide Win32 APIs (texts converted with code page
// 936), the WebBrowser control hosted through OLE, and the platform services.
#ifndef PLIMSAR_UI_TOOLKIT_WIN_H_
#define PLIMSAR_UI_TOOLKIT_WIN_H_

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/posted_calls.h"
#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

class WinWindow;

// The toolkit of the program's GUI thread. One per process; every call must come
// from the thread that made it.
class WinToolkit : public Toolkit {
 public:
  // `instance` is the module that registers the window classes (the program's
  // own when null).
  explicit WinToolkit(HINSTANCE instance = nullptr);
  ~WinToolkit() override;
  WinToolkit(const WinToolkit&) = delete;
  WinToolkit& operator=(const WinToolkit&) = delete;

  bool InitializeOle() override;
  void UninitializeOle() override;
  Window* Load(const WindowForm& form, WindowEvents events) override;
  void LoadDialog(const WindowForm& form, WindowEvents events) override;
  void SetQuitOnLastWindow(bool on) override { quitOnLastWindow_ = on; }
  bool AnyWindowExists() const override;
  int RunMessageLoop() override;
  int ShowMessageBox(std::string_view text, std::string_view title, int style) override;
  void OpenWithShell(std::string_view address) override;
  void InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) override;
  bool RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) override;
  [[noreturn]] void ExitProcess(int code) override;
  // A message to a message-only window of the GUI thread runs the posted calls.
  void PostToGuiThread(std::function<void()> call) override;

  HINSTANCE Instance() const { return instance_; }

  // The native handle of a control of a loaded window (nullptr when there is
  // none), for tests that look at the real windows.
  static HWND ControlHandle(Window& window, std::string_view control);
  // The name of the window's control whose native handle is `hwnd`; empty when
  // no control of the window has it.
  static Text ControlNameOf(Window& window, HWND hwnd);
  // The address a browser control reports as its location (UTF-16).
  static std::wstring BrowserLocation(Window& window, std::string_view control);
  // A browser control's DWebBrowserEvents2 sink (what the control calls) and
  // the control's own IDispatch, each with a reference for the caller; nullptr
  // when there is no such active browser.
  static IDispatch* BrowserEventSink(Window& window, std::string_view control);
  static IDispatch* BrowserDispatch(Window& window, std::string_view control);
  // A browser control's client site (what the control asks for services),
  // with a reference for the caller, and how many downloads it refused;
  // nullptr and 0 when there is no such active browser.
  static IUnknown* BrowserSite(Window& window, std::string_view control);
  static int BrowserRefusedDownloads(Window& window, std::string_view control);

 private:
  friend class WinWindow;
  WinWindow& Create(const WindowForm& form, WindowEvents events);
  void WindowDestroyed(WinWindow& window);

  HINSTANCE instance_;
  bool quitOnLastWindow_ = false;
  std::vector<std::unique_ptr<WinWindow>> windows_;
  // Calls posted from other threads, and the message-only window whose
  // message runs them.
  PostedCalls calls_;
  HWND callsWindow_ = nullptr;
};

// The text as UTF-16 for the wide APIs (code page 936).
std::wstring WideText(std::string_view text);
// UTF-16 from the wide APIs as a code page 936 text.
Text NarrowText(std::wstring_view text);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_TOOLKIT_WIN_H_
