// MainWindow's handlers and the operations they use.
#ifndef PLIMSAR_APP_MAIN_WINDOW_H_
#define PLIMSAR_APP_MAIN_WINDOW_H_

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/program.h"
#include "ui/toolkit.h"

namespace plimsar {

// The first hotkey id handed out; later registrations count up from it.
inline constexpr int kFirstHotkeyId = 33001;
// Virtual-key codes of the two hotkeys and of Enter.
inline constexpr unsigned kKeyF11 = 122;
inline constexpr unsigned kKeyF10 = 121;
inline constexpr int kKeyEnter = 13;

// The offline message box.
inline constexpr std::string_view kOfflineText = "未检测到网络…";
inline constexpr std::string_view kOfflineTitle = "无网络：";
inline constexpr int kOfflineStyle = 16;

// Layout coordinates are kept within these bounds.
inline constexpr int kMinCoordinate = -32627;
inline constexpr int kMaxCoordinate = 32627;

// Created: ends the program when offline; otherwise starts the first-run visit
// (while FirstRunFlag is missing) and registers F11 and F10.
void OnMainWindowCreated(Program& program);

// Whether the machine reaches `probeUrl`: the system says it is connected and
// the probe address opens. Blocks until the system answers.
bool IsOnline(std::string_view probeUrl);

// Registers a system-wide hotkey for `owner` whose presses reach control
// `notifyControl` of `notifyWindow` as its feedback (id, 0). Ids count from
// 33001 per run (program.hotkeys), failed registrations included; 0 on failure.
// The notification target is one setting for the whole run, replaced by each
// registration.
int RegisterGlobalHotkey(Program& program, ui::Window& owner, ui::Window& notifyWindow,
                         std::string_view notifyControl, unsigned modifiers, unsigned virtualKey);

// Feedback of 标签1: F11 toggles the search bar, F10 the border.
void OnHotkeyFeedback(Program& program, int id, int unused);

// Lays the player and the search bar out for MainWindow's client size.
void OnMainWindowSizeChanged(Program& program);

// A coordinate computed in floating point, truncated toward zero and kept
// within kMinCoordinate..kMaxCoordinate (widths also at least 0).
int LayoutLeft(double value);
int LayoutWidth(double value);

// Key down in 编辑框1: Enter (with or without modifiers) runs `miniPlay`.
void OnAddressKeyDown(int keyCode, int unused, const std::function<void()>& miniPlay);

// Will be destroyed: writes "开" to TutorialFlag, then MainWindow's outer
// rectangle to WindowPositionValue and WindowSizeValue.
void OnMainWindowDestroying(Program& program);

// Where MainWindow was when it last closed (WindowPositionValue and
// WindowSizeValue); none when either is missing or damaged, or the size is not
// positive.
std::optional<ui::ScreenRect> StoredMainWindowBounds();

// Two decimal integers "a,b" within kMinCoordinate..kMaxCoordinate, with an
// optional minus sign each and nothing else; none for any other text.
std::optional<std::pair<int, int>> ParseCoordinatePair(std::string_view text);

}  // namespace plimsar

#endif  // PLIMSAR_APP_MAIN_WINDOW_H_
