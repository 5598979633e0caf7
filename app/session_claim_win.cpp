#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/session_claim.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// WM_COPYDATA's tag for an address (UTF-16, no terminator).
constexpr ULONG_PTR kAddressTag = 0x504C4D41;  // "PLMA"
// How long a later start waits for the first one's receiver window to exist
// (the first may have just taken the mutex) and to take the address.
constexpr int kFindAttempts = 100;
constexpr DWORD kFindPause = 50;  // ms
constexpr UINT kSendTimeout = 10000;  // ms

std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The first program's claim: the mutex and the hidden receiver window.
class WindowSessionClaim : public SessionClaim {
 public:
  WindowSessionClaim(HANDLE mutex, const std::wstring& className) : mutex_(mutex), className_(className) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowSessionClaim::Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className_.c_str();
    RegisterClassW(&windowClass);
    // A top-level window that is never shown (a message-only window would not
    // be found by FindWindow from another process).
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, className_.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, this);
  }
  ~WindowSessionClaim() override {
    if (window_) DestroyWindow(window_);
    UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
    CloseHandle(mutex_);
  }
  WindowSessionClaim(const WindowSessionClaim&) = delete;
  WindowSessionClaim& operator=(const WindowSessionClaim&) = delete;

  void SetReceiver(std::function<void(const Text& address)> receiver) override {
    receiver_ = std::move(receiver);
    DeliverEarly();
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WindowSessionClaim*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self != nullptr) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data->dwData != kAddressTag || data->cbData % sizeof(char16_t) != 0) return FALSE;
      std::u16string units(data->cbData / sizeof(char16_t), u'\0');
      if (data->cbData != 0) std::memcpy(units.data(), data->lpData, data->cbData);
      // The sender waits for this answer: the address is played from the
      // loop afterwards.
      self->early_.push_back(FromUtf16(CodePage::kGbk, units));
      PostMessageW(window, WM_APP, 0, 0);
      return TRUE;
    }
    if (message == WM_APP && self != nullptr) {
      self->DeliverEarly();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Hands what arrived to the receiver, once there is one.
  void DeliverEarly() {
    if (!receiver_) return;
    auto early = std::move(early_);
    early_.clear();
    auto receiver = receiver_;  // the receiver may replace itself
    for (const Text& address : early) receiver(address);
  }

  HANDLE mutex_;
  std::wstring className_;
  HWND window_ = nullptr;
  std::function<void(const Text& address)> receiver_;
  std::vector<Text> early_;
};

// Hands `address` to the receiver window of the first program.
ClaimOutcome HandOver(const std::wstring& className, std::string_view address) {
  HWND receiver = nullptr;
  for (int attempt = 0; attempt < kFindAttempts && receiver == nullptr; ++attempt) {
    receiver = FindWindowW(className.c_str(), nullptr);
    if (receiver == nullptr) Sleep(kFindPause);
  }
  if (receiver == nullptr) return ClaimOutcome::kHandoverFailed;
  // This start came from the user: it may let the first program take the
  // foreground.
  DWORD firstProcess = 0;
  GetWindowThreadProcessId(receiver, &firstProcess);
  AllowSetForegroundWindow(firstProcess);
  const std::u16string units = ToUtf16(CodePage::kGbk, address);
  COPYDATASTRUCT data = {};
  data.dwData = kAddressTag;
  data.cbData = static_cast<DWORD>(units.size() * sizeof(char16_t));
  data.lpData = const_cast<char16_t*>(units.data());
  DWORD_PTR answer = 0;
  const LRESULT sent = SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                           SMTO_ABORTIFHUNG, kSendTimeout, &answer);
  return sent != 0 && answer == TRUE ? ClaimOutcome::kHandedOver : ClaimOutcome::kHandoverFailed;
}

}  // namespace

SessionClaimResult ClaimSession(std::string_view name, std::string_view address) {
  // "Local\" keeps the mutex to this user session.
  const std::wstring mutexName = L"Local\\" + Wide(name) + L".Session";
  const std::wstring className = Wide(name) + L".Receiver";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  if (mutex == nullptr) return {};
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return {HandOver(className, address), nullptr};
  }
  return {ClaimOutcome::kFirst, std::make_unique<WindowSessionClaim>(mutex, className)};
}

}  // namespace plimsar
