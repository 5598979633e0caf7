#include "app/main_window.h"

#include "app/app.h"
#include "app/config.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "web/connectivity.h"

namespace {

// The process's hotkey registrations: how many were made and where their
// presses are delivered.
struct HotkeyRegistrations {
  int count = 0;
  ui::Window* notifyWindow = nullptr;
  Text notifyControl;
  bool intercepting = false;
};

HotkeyRegistrations& Registrations() {
  static HotkeyRegistrations registrations;
  return registrations;
}

ui::Control* MainControl(std::string_view name) {
  return MainWindow != nullptr ? MainWindow->FindControl(name) : nullptr;
}

}  // namespace

void OnMainWindowCreated() {
  if (!IsOnline()) {
    ProgramToolkit().ShowMessageBox(kOfflineText, kOfflineTitle, kOfflineStyle);
    EndProgram(0);
  }
  if (!SettingExists(FirstRunFlag)) {
    if (ui::Control* counter = MainControl(kCounterBrowser)) counter->SetAddress(SharePageUrl());
  }
  SearchBarHotkeyId = RegisterGlobalHotkey(*MainWindow, *MainWindow, kHotkeyLabel, 0, kKeyF11);
  TitleBarHotkeyId = RegisterGlobalHotkey(*MainWindow, *MainWindow, kHotkeyLabel, 0, kKeyF10);
}

bool IsOnline() {
  if (!InternetConnected()) return false;
  return CanOpenAddress(ConnectivityProbeUrl());
}

int RegisterGlobalHotkey(ui::Window& owner, ui::Window& notifyWindow, std::string_view notifyControl,
                         unsigned modifiers, unsigned virtualKey) {
  HotkeyRegistrations& r = Registrations();
  r.notifyWindow = &notifyWindow;
  r.notifyControl = Text(notifyControl);
  if (!r.intercepting) {
    r.intercepting = true;
    ProgramToolkit().InterceptHotkeys(owner, [](int id) {
      HotkeyRegistrations& now = Registrations();
      if (id < kFirstHotkeyId || id > kFirstHotkeyId - 1 + now.count) return;
      if (now.notifyWindow != nullptr && now.notifyWindow->Exists())
        now.notifyWindow->SendFeedback(now.notifyControl, id, 0);
    });
  }
  ++r.count;
  int id = kFirstHotkeyId - 1 + r.count;
  return ProgramToolkit().RegisterHotKey(owner, id, modifiers, virtualKey) ? id : 0;
}

void ResetHotkeyRegistrations() { Registrations() = HotkeyRegistrations{}; }

void OnHotkeyFeedback(int id, int /*unused*/) {
  if (MainWindow == nullptr || id == 0) return;  // 0 is a failed registration's id
  if (id == SearchBarHotkeyId) {
    if (ui::Control* bar = MainControl(kSearchBar)) bar->SetVisible(!bar->Visible());
  }
  if (id == TitleBarHotkeyId) {
    MainWindow->SetBorder(MainWindow->GetBorder() == ui::Border::kNone ? ui::Border::kNormalResizable
                                                                       : ui::Border::kNone);
  }
}

int LayoutLeft(double value) {
  if (!(value > kMinCoordinate)) return kMinCoordinate;
  if (value > kMaxCoordinate) return kMaxCoordinate;
  return static_cast<int>(value);  // truncates toward zero
}

int LayoutWidth(double value) { return value < 0 ? 0 : LayoutLeft(value); }

void OnMainWindowSizeChanged() {
  if (MainWindow == nullptr) return;
  const double w = MainWindow->ClientWidth();
  const double h = MainWindow->ClientHeight();
  if (ui::Control* player = MainControl(kPlayerBrowser)) {
    player->SetWidth(LayoutWidth(w));
    player->SetHeight(LayoutWidth(h));
  }
  if (ui::Control* button = MainControl(kMiniPlayButton)) button->SetLeft(LayoutLeft(w - 85));
  if (ui::Control* address = MainControl(kAddressBox)) address->SetWidth(LayoutWidth(w - 160));
  if (ui::Control* bar = MainControl(kSearchBar)) bar->SetWidth(LayoutWidth(w));
}

void OnAddressKeyDown(int keyCode, int /*unused*/, const std::function<void()>& miniPlay) {
  if (keyCode == kKeyEnter && miniPlay) miniPlay();
}

void OnMainWindowDestroying() { WriteSetting(TutorialFlag, "开"); }
