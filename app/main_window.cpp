/*
 * Implements MainWindow's handlers on a Program. Creation checks the network, starts the first-run
 * visit and registers F11 and F10. Hotkey presses come back as feedback of the label and toggle
 * the search bar or the border. Size changes lay the controls out again with clamped coordinates,
 * and destruction stores the window rectangle that StoredMainWindowBounds parses back.
 */
#include "app/main_window.h"

#include <string>

#include "app/forms/forms.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "web/connectivity.h"

namespace plimsar {

namespace {

ui::Control* MainControl(Program& program, std::string_view name) {
  return program.MainWindow != nullptr ? program.MainWindow->FindControl(name) : nullptr;
}

}  // namespace

void OnMainWindowCreated(Program& program) {
  if (!IsOnline(program.config.connectivityProbeUrl)) {
    program.toolkit.ShowMessageBox(kOfflineText, kOfflineTitle, kOfflineStyle);
    EndProgram(program, 0);
  }
  if (!SettingExists(FirstRunFlag)) {
    if (ui::Control* counter = MainControl(program, kCounterBrowser)) counter->SetAddress(program.config.sharePageUrl);
  }
  // MainWindow is dereferenced here without a check, so this handler relies on MainWindow being
  // set when it runs.
  ui::Window& main = *program.MainWindow;
  program.SearchBarHotkeyId = RegisterGlobalHotkey(program, main, main, kHotkeyLabel, 0, kKeyF11);
  program.TitleBarHotkeyId = RegisterGlobalHotkey(program, main, main, kHotkeyLabel, 0, kKeyF10);
}

bool IsOnline(std::string_view probeUrl) {
  if (!InternetConnected()) return false;
  return CanOpenAddress(probeUrl);
}

int RegisterGlobalHotkey(Program& program, ui::Window& owner, ui::Window& notifyWindow,
                         std::string_view notifyControl, unsigned modifiers, unsigned virtualKey) {
  HotkeyRegistrations& r = program.hotkeys;
  r.notifyWindow = &notifyWindow;
  r.notifyControl = Text(notifyControl);
  // The interceptor is installed once per run. Later registrations only raise the count and
  // retarget notifyWindow and notifyControl, which the lambda reads through the reference when a
  // key is pressed.
  if (!r.intercepting) {
    r.intercepting = true;
    program.toolkit.InterceptHotkeys(owner, [&r](int id) {
      // Ignores ids outside 33001..33000+count; e.g. after two registrations only 33001 and 33002
      // get through.
      if (id < kFirstHotkeyId || id > kFirstHotkeyId - 1 + r.count) return;
      if (r.notifyWindow != nullptr && r.notifyWindow->Exists()) r.notifyWindow->SendFeedback(r.notifyControl, id, 0);
    });
  }
  ++r.count;
  // The count rises before RegisterHotKey, so a failed registration still uses up its id and
  // returns 0.
  int id = kFirstHotkeyId - 1 + r.count;
  return program.toolkit.RegisterHotKey(owner, id, modifiers, virtualKey) ? id : 0;
}

void OnHotkeyFeedback(Program& program, int id, int /*unused*/) {
  ui::Window* main = program.MainWindow;
  if (main == nullptr || id == 0) return;  // 0 is a failed registration's id
  if (id == program.SearchBarHotkeyId) {
    if (ui::Control* bar = MainControl(program, kSearchBar)) bar->SetVisible(!bar->Visible());
  }
  if (id == program.TitleBarHotkeyId) {
    // Toggles between no border and a normal resizable one; any other border becomes none.
    main->SetBorder(main->GetBorder() == ui::Border::kNone ? ui::Border::kNormalResizable : ui::Border::kNone);
  }
}

int LayoutLeft(double value) {
  // Written as !(value > min) so that NaN also ends at kMinCoordinate; e.g. 40000.7 gives 32627
  // and -3.9 gives -3.
  if (!(value > kMinCoordinate)) return kMinCoordinate;
  if (value > kMaxCoordinate) return kMaxCoordinate;
  return static_cast<int>(value);  // truncates toward zero
}

// Negative values give 0; e.g. w - 160 for a 100-pixel client sets width 0.
int LayoutWidth(double value) { return value < 0 ? 0 : LayoutLeft(value); }

void OnMainWindowSizeChanged(Program& program) {
  if (program.MainWindow == nullptr) return;
  const double w = program.MainWindow->ClientWidth();
  const double h = program.MainWindow->ClientHeight();
  if (ui::Control* player = MainControl(program, kPlayerBrowser)) {
    player->SetWidth(LayoutWidth(w));
    player->SetHeight(LayoutWidth(h));
  }
  // Keeps the button's left edge 85 pixels in from the client's right edge.
  if (ui::Control* button = MainControl(program, kMiniPlayButton)) button->SetLeft(LayoutLeft(w - 85));
  if (ui::Control* address = MainControl(program, kAddressBox)) address->SetWidth(LayoutWidth(w - 160));
  if (ui::Control* bar = MainControl(program, kSearchBar)) bar->SetWidth(LayoutWidth(w));
}

void OnAddressKeyDown(int keyCode, int /*unused*/, const std::function<void()>& miniPlay) {
  if (keyCode == kKeyEnter && miniPlay) miniPlay();
}

void OnMainWindowDestroying(Program& program) {
  WriteSetting(TutorialFlag, "开");
  // The tutorial flag is written before this check, so it is set even when the window is already
  // gone.
  if (program.MainWindow == nullptr || !program.MainWindow->Exists()) return;
  const ui::ScreenRect bounds = program.MainWindow->OuterBounds();
  if (bounds.width <= 0 || bounds.height <= 0) return;
  auto pair = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
  WriteSetting(WindowPositionValue, pair(bounds.left, bounds.top));
  WriteSetting(WindowSizeValue, pair(bounds.width, bounds.height));
}

// Parses two signed integers separated by one comma; e.g. "-10,20" gives (-10, 20), while "10,
// 20", "10,", "+1,2" and "1,2x" give none.
std::optional<std::pair<int, int>> ParseCoordinatePair(std::string_view text) {
  int values[2] = {};
  std::size_t at = 0;
  for (int k = 0; k < 2; ++k) {
    if (k == 1) {
      if (at >= text.size() || text[at] != ',') return std::nullopt;
      ++at;
    }
    bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::size_t digitsFrom = at;
    long long value = 0;
    // A magnitude beyond 32627 gives none; e.g. "-40000,0" is rejected.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at] - '0');
      if (value > kMaxCoordinate) return std::nullopt;  // also keeps the sum from overflowing
      ++at;
    }
    if (at == digitsFrom) return std::nullopt;
    values[k] = static_cast<int>(negative ? -value : value);
  }
  if (at != text.size()) return std::nullopt;
  return std::make_pair(values[0], values[1]);
}

std::optional<ui::ScreenRect> StoredMainWindowBounds() {
  auto position = ParseCoordinatePair(ReadSetting(WindowPositionValue));
  auto size = ParseCoordinatePair(ReadSetting(WindowSizeValue));
  // A stored size of 0 or less counts as no stored bounds, the same as a missing value.
  if (!position || !size || size->first <= 0 || size->second <= 0) return std::nullopt;
  return ui::ScreenRect{position->first, position->second, size->first, size->second};
}

}  // namespace plimsar
