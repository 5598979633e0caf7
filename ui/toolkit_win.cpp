/*
 * Implements the Win32 toolkit. The constructor registers the classes for top-level windows,
 * panels, labels and browsers, plus a message-only window whose user data points at the
 * PostedCalls queue. Create builds windows into windows_. WindowDestroyed marks a window gone and,
 * when quitOnLastWindow_ is set, posts a quit once none is left. LoadDialog runs its own message
 * loop until its window is gone, with the other windows disabled meanwhile. Text crosses the wide
 * APIs through GBK conversions, and static helpers look up a window's controls by name.
 */
#include "ui/toolkit_win.h"

#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "text/codepage.h"
#include "ui/program_icon_win.h"
#include "ui/window_win.h"

namespace plimsar {

namespace ui {

// Converts through UTF-16 code units copied into a wstring; on Windows wchar_t is 16 bits, so each
// unit maps one to one.
std::wstring WideText(std::string_view text) {
  std::u16string units = ToUtf16(CodePage::kGbk, text);
  return std::wstring(units.begin(), units.end());
}

Text NarrowText(std::wstring_view text) {
  return FromUtf16(CodePage::kGbk, std::u16string(text.begin(), text.end()));
}

namespace {

// The message-only window of posted calls; its user data is the queue.
LRESULT CALLBACK PostedCallsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The null check covers the time before the constructor stores the queue's address in the user
  // data.
  if (message == kPostedCallsMessage) {
    if (auto* calls = reinterpret_cast<PostedCalls*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) calls->RunQueued();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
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
  // The program's own icon on every top-level window, big and small.
  wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(PLIMSAR_PROGRAM_ICON_ID));
  // Falls back to the stock application icon when the module has no program icon resource.
  if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(PLIMSAR_PROGRAM_ICON_ID), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  // One WNDCLASSEXW is reused for every class, and each field change carries over to the classes
  // registered after it, so the order of assignments matters; clearing the icons here keeps them
  // off the child classes.
  wc.hIcon = nullptr;
  wc.hIconSm = nullptr;
  wc.lpfnWndProc = &ControlProc;
  // A panel's frame runs along its edges and a label's text may wrap: a new
  // size repaints all of them, not only what it uncovers.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpszClassName = kPanelClass;
  RegisterClassExW(&wc);
  wc.lpszClassName = kLabelClass;
  RegisterClassExW(&wc);
  // The style is reset so the browser class does not inherit the redraw flags of panels and
  // labels.
  wc.style = 0;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kBrowserClass;
  RegisterClassExW(&wc);

  wc.lpfnWndProc = &PostedCallsProc;
  wc.hbrBackground = nullptr;
  wc.hCursor = nullptr;
  wc.lpszClassName = kPostedCallsClass;
  RegisterClassExW(&wc);
  // The HWND_MESSAGE parent makes this a message-only window: never shown, yet it receives
  // messages posted to it on this thread.
  callsWindow_ = CreateWindowExW(0, kPostedCallsClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, nullptr);
  // calls_ is a member, so this address stays valid until the destructor takes the window down.
  SetWindowLongPtrW(callsWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&calls_));
}

WinToolkit::~WinToolkit() {
  calls_.Close();
  if (callsWindow_) DestroyWindow(callsWindow_);
  // Windows still open go without notifications: the program is ending.
  bool quit = quitOnLastWindow_;
  // Clearing the flag stops any WindowDestroyed reached during this loop from posting WM_QUIT; it
  // is restored afterwards.
  quitOnLastWindow_ = false;
  for (auto& w : windows_) {
    w->Silence();
    // Only a window that still exists has a live handle to destroy.
    if (w->exists_) DestroyWindow(w->hwnd_);
  }
  quitOnLastWindow_ = quit;
}

bool WinToolkit::InitializeOle() { return SUCCEEDED(OleInitialize(nullptr)); }

void WinToolkit::UninitializeOle() { OleUninitialize(); }

WinWindow& WinToolkit::Create(const WindowForm& form, WindowEvents events) {
  // The unique_ptr keeps each WinWindow at a fixed address as the vector grows, so the returned
  // references stay valid.
  windows_.push_back(std::make_unique<WinWindow>(*this, form, std::move(events)));
  WinWindow& w = *windows_.back();
  w.Build();
  w.RaiseLoadNotifications();
  return w;
}

Window* WinToolkit::Load(const WindowForm& form, WindowEvents events) {
  WinWindow& w = Create(form, std::move(events));
  // Shown only when the build produced a real window and the form asks to be visible.
  if (w.exists_ && form.visible) w.Show(SW_SHOWNORMAL);
  return &w;
}

void WinToolkit::LoadDialog(const WindowForm& form, WindowEvents events) {
  WinWindow& w = Create(form, std::move(events));
  std::vector<std::pair<WinWindow*, bool>> others;
  for (auto& o : windows_) {
    if (o.get() == &w || !o->exists_) continue;
    // Each window's own enabled state is saved, so a window that was already disabled stays
    // disabled afterwards.
    others.emplace_back(o.get(), IsWindowEnabled(o->hwnd_) != FALSE);
    EnableWindow(o->hwnd_, FALSE);
  }
  if (w.exists_) w.Show(SW_SHOWNORMAL);
  MSG msg;
  // The loop ends when the dialog's exists_ turns false, which WindowDestroyed sets.
  while (w.exists_) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit message belongs to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // -1 means GetMessageW failed, so the dialog gives up its loop.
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
  // Destroyed windows stay in windows_ with exists_ false, so this scans for any that still exist.
  return std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w->exists_; });
}

void WinToolkit::WindowDestroyed(WinWindow& window) {
  window.exists_ = false;
  // Example: with two windows open, the first destruction posts nothing, and the second finds none
  // left and posts quit code 0.
  if (quitOnLastWindow_ && !AnyWindowExists()) PostQuitMessage(0);
}

int WinToolkit::RunMessageLoop() {
  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // Returns the wParam of WM_QUIT, the code given to PostQuitMessage.
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int WinToolkit::ShowMessageBox(std::string_view text, std::string_view title, int style) {
  // Taken before the box appears and takes the activation.
  HWND active = GetActiveWindow();
  // MB_TASKMODAL without an owner disables the thread's top-level windows while the box is open.
  int answer = MessageBoxW(nullptr, WideText(text).c_str(), WideText(title).c_str(),
                           static_cast<UINT>(style) | MB_TASKMODAL);
  // The box had no owner and the program's windows were disabled when it went,
  // so none took the activation back: give it to the one that had it.
  for (auto& w : windows_) {
    // Acts only when the previously active window is one of this toolkit's live windows and
    // something else is active now.
    if (w->exists_ && w->hwnd_ == active && GetActiveWindow() != active && IsWindowVisible(active) &&
        IsWindowEnabled(active)) {
      SetForegroundWindow(active);
      SetActiveWindow(active);
    }
  }
  return answer;
}

void WinToolkit::OpenWithShell(std::string_view address) {
  // If such a window is found, it becomes the owner of any interface ShellExecuteW shows;
  // otherwise the owner is null.
  HWND owner = FindWindowW(nullptr, L"Microsoft Internet Explorer");
  ShellExecuteW(owner, L"open", WideText(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void WinToolkit::InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) {
  auto* w = dynamic_cast<WinWindow*>(&owner);
  // The first interceptor stays in place; later calls do nothing, as do calls for another window
  // type or a window that is gone.
  if (!w || !w->exists_ || w->hotkeyIntercept_) return;
  w->hotkeyIntercept_ = std::move(onHotkey);
}

bool WinToolkit::RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) {
  auto* w = dynamic_cast<WinWindow*>(&owner);
  if (!w || !w->exists_) return false;
  // Registered on the window's own handle, so WM_HOTKEY arrives at that window's procedure.
  return ::RegisterHotKey(w->hwnd_, id, modifiers, virtualKey) != FALSE;
}

void WinToolkit::ExitProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

void WinToolkit::PostToGuiThread(std::function<void()> call) {
  // The first call of a batch posts the message; it runs every call queued by
  // the time it is handled. PostMessage is safe from any thread.
  if (calls_.Push(std::move(call))) PostMessageW(callsWindow_, kPostedCallsMessage, 0, 0);
}

HWND WinToolkit::ControlHandle(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  // A window of another type, or a name no control has, yields null.
  WinControl* c = w ? w->Find(control) : nullptr;
  return c ? c->hwnd_ : nullptr;
}

Text WinToolkit::ControlNameOf(Window& window, HWND hwnd) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  // A null hwnd is not looked up at all.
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

IUnknown* WinToolkit::BrowserSite(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  // Unlike the other browser helpers, the site is returned only while the browser is active.
  return c && c->browser_ && c->browser_->Active() ? c->browser_->Site() : nullptr;
}

int WinToolkit::BrowserRefusedDownloads(Window& window, std::string_view control) {
  auto* w = dynamic_cast<WinWindow*>(&window);
  WinControl* c = w ? w->Find(control) : nullptr;
  return c && c->browser_ ? c->browser_->RefusedDownloads() : 0;
}

}  // namespace ui

}  // namespace plimsar
