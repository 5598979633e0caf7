// Mini play: the page address in MainWindow's address box becomes a flash-player
// address shown in the player browser.
#ifndef PLIMSAR_APP_MINI_PLAY_HANDLER_H_
#define PLIMSAR_APP_MINI_PLAY_HANDLER_H_

#include <string_view>

#include "app/program.h"

namespace plimsar {

// The warning box shown for an unrecognised address once the tutorial has been
// seen in this run.
inline constexpr std::string_view kWrongAddressText = "请输入正确的优酷、土豆、乐视视频网址！";
inline constexpr std::string_view kWrongAddressTitle = "Qesto提示：";
inline constexpr int kWrongAddressStyle = 48;  // MB_OK | MB_ICONEXCLAMATION

// The box that names the mistakes of a rules file that changed.
inline constexpr std::string_view kRuleFileMistakeTitle = kWrongAddressTitle;
inline constexpr int kRuleFileMistakeStyle = 48;  // MB_OK | MB_ICONEXCLAMATION

// The TutorialFlag value that means the tutorial has been shown in this run.
inline constexpr std::string_view kTutorialShown = "关";

// Takes the site rules as the rules files are now (saying the mistakes of a
// file that changed first), fetches the page whose address is in 编辑框1 (taken
// as it is, empty included), tries the rules in order and shows the first
// matching rule's player in 超文本浏览框1, with its referer. When no rule matches: the warning box (always-on-top off
// around it, on afterwards) if TutorialFlag is exactly "关", otherwise MainWindow
// is hidden and TutorialWindow runs in dialog mode. Blocks while fetching.
void MiniPlay(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_MINI_PLAY_HANDLER_H_
