// The toolkit contract over the Win32 toolkit: real windows (under Wine, on an X
// display), driven with system input (SendInput), as a person drives them.
#include "ui/toolkit_contract.h"
#include "ui/toolkit_win.h"

#include "tests/ui/system_input_win.h"

#include <memory>
#include <string>
#include <utility>

namespace plimsar {

namespace ui {
namespace {

constexpr UINT kLaterMessage = WM_APP + 0x40;
constexpr wchar_t kLaterClass[] = L"PlimsarContractLater";
constexpr UINT_PTR kGuardTimer = 1;

// A queued user action, carried out when a loop dispatches its message; and
// the driver's loop guard (kept in the window's user data) when its time is up.
LRESULT CALLBACK LaterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kLaterMessage) {
    std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lParam));
    (*action)();
    return 0;
  }
  if (message == WM_TIMER && wParam == kGuardTimer) {
    KillTimer(hwnd, kGuardTimer);
    if (auto* fire = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) (*fire)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Send(INPUT* inputs, UINT count) { SendInput(count, inputs, sizeof(INPUT)); }

// The pointer moved onto the middle of `hwnd`, a left press and release there.
void ClickOn(HWND hwnd) {
  POINT p = CentreOf(hwnd);
  INPUT inputs[] = {MouseAt(p, 0), MouseAt(p, MOUSEEVENTF_LEFTDOWN), MouseAt(p, MOUSEEVENTF_LEFTUP)};
  Send(inputs, static_cast<UINT>(std::size(inputs)));
}

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  wchar_t cls[16] = L"";
  GetClassNameW(hwnd, cls, 16);
  if (std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

class WinDriver : public ToolkitDriver {
 public:
  WinDriver() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &LaterProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kLaterClass;
    RegisterClassExW(&wc);
    later_ = CreateWindowExW(0, kLaterClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    tk_ = std::make_unique<WinToolkit>();
    ole_ = tk_->InitializeOle();
    EXPECT_TRUE(ole_);
  }
  ~WinDriver() override {
    tk_.reset();
    ui::PumpUntil([] { return false; }, 1);
    if (ole_) OleUninitialize();
    DestroyWindow(later_);
  }

  Toolkit& Kit() override { return *tk_; }
  int ScreenWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
  int ScreenHeight() override { return GetSystemMetrics(SM_CYSCREEN); }

  // Waits of 50 ms at most 400 times: a bound against hanging, not a measure.
  bool PumpUntil(const std::function<bool()>& done) override { return ui::PumpUntil(done, 400); }

  void Later(std::function<void()> action) override {
    PostMessageW(later_, kLaterMessage, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(action))));
  }

  void Click(Window& window, std::string_view control) override {
    if (HWND c = WinToolkit::ControlHandle(window, control)) ClickOn(c);
  }

  void PressKey(unsigned virtualKey) override {
    INPUT inputs[2] = {};
    for (INPUT& in : inputs) {
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = static_cast<WORD>(virtualKey);
      in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    Send(inputs, 2);
  }

  void Close(Window& window) override {
    PostMessageW(reinterpret_cast<HWND>(window.NativeHandle()), WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  // What the window manager does at the end of a drag of the sizing frame.
  void ResizeFromOutside(Window& window, int width, int height) override {
    SetWindowPos(reinterpret_cast<HWND>(window.NativeHandle()), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // What the maximize button sends.
  void Maximize(Window& window) override {
    PostMessageW(reinterpret_cast<HWND>(window.NativeHandle()), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }

  void AnswerNextMessageBox(int answer, std::function<void()> whileOpen) override {
    AnswerWhenOpen(answer, std::move(whileOpen), 100);
  }

  void Guard(std::string awaited, std::function<void()> end) override {
    guardFire_ = [awaited = std::move(awaited), end = std::move(end)] {
      ADD_FAILURE() << "still waiting for " << awaited << " after " << kLoopBoundSeconds << " s: it was missed";
      // An open message box is answered with its first button.
      HWND box = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
      for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
        if (box && GetDlgItem(box, id)) {
          PostMessageW(box, WM_COMMAND, id, 0);
          break;
        }
      }
      if (end) end();
    };
    SetWindowLongPtrW(later_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&guardFire_));
    SetTimer(later_, kGuardTimer, kLoopBoundSeconds * 1000, nullptr);
  }

  void Unguard() override {
    KillTimer(later_, kGuardTimer);
    SetWindowLongPtrW(later_, GWLP_USERDATA, 0);
    guardFire_ = nullptr;
  }

  OuterRect Outer(Window& window) override {
    RECT rc = {};
    GetWindowRect(reinterpret_cast<HWND>(window.NativeHandle()), &rc);
    return {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
  }
  OuterRect ControlSeen(Window& window, std::string_view control) override {
    RECT rc = {};
    if (HWND c = WinToolkit::ControlHandle(window, control)) GetWindowRect(c, &rc);
    return {0, 0, rc.right - rc.left, rc.bottom - rc.top};
  }
  bool IsActive(Window& window) override {
    return window.Exists() && GetActiveWindow() == reinterpret_cast<HWND>(window.NativeHandle());
  }
  Text FocusedControl(Window& window) override { return WinToolkit::ControlNameOf(window, GetFocus()); }

 private:
  // Looks for the thread's message box when the box's loop runs; tries again
  // later while it is not there yet.
  void AnswerWhenOpen(int answer, std::function<void()> whileOpen, int tries) {
    Later([this, answer, whileOpen = std::move(whileOpen), tries]() mutable {
      HWND box = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
      if (!box) {
        if (tries > 0) AnswerWhenOpen(answer, std::move(whileOpen), tries - 1);
        return;
      }
      if (whileOpen) whileOpen();
      if (HWND button = GetDlgItem(box, answer)) ClickOn(button);
    });
  }

  HWND later_ = nullptr;
  std::function<void()> guardFire_;
  std::unique_ptr<WinToolkit> tk_;
  bool ole_ = false;
};

std::unique_ptr<ToolkitDriver> MakeWinDriver() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!probe) {
    ADD_FAILURE() << "no windows can be made: these tests need an X display (scripts/test.sh gives one)";
    return nullptr;
  }
  DestroyWindow(probe);
  return std::make_unique<WinDriver>();
}

INSTANTIATE_TEST_SUITE_P(Win32, ToolkitContract, ::testing::Values(&MakeWinDriver));

}  // namespace
}  // namespace ui

}  // namespace plimsar
