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

// The TutorialFlag value that means the tutorial has been shown in this run.
inline constexpr std::string_view kTutorialShown = "关";

// Fetches the page whose address is in 编辑框1 (taken as it is, empty included),
// tries the site rules in order and points 超文本浏览框1 at the first rule's
// player address. When no rule matches: the warning box (always-on-top off
// around it, on afterwards) if TutorialFlag is exactly "关", otherwise MainWindow
// is hidden and TutorialWindow runs in dialog mode. Blocks while fetching.
void MiniPlay(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_MINI_PLAY_HANDLER_H_
