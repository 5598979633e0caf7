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
// file that changed first), then starts a mini play of the address in 编辑框1
// (taken as it is, empty included): the page work (program.miniPlayPageWork, or
// the program's own: fetch the page, try the rules in order) runs off the GUI
// thread, and when its outcome arrives FinishMiniPlay goes on with it on the
// GUI thread. A mini play still pending is replaced: its outcome is dropped.
// Returns once the work has started.
void MiniPlay(Program& program);

// The rest of mini play on the GUI thread, with the page work's outcome: shows
// its player in 超文本浏览框1 with its referer; when it has none, the warning box
// (always-on-top off around it, on afterwards) if TutorialFlag is exactly "关",
// otherwise MainWindow is hidden and TutorialWindow runs in dialog mode.
void FinishMiniPlay(Program& program, const PlayOutcome& outcome);

// Esc in MainWindow: a pending mini play is abandoned, so nothing follows from
// its result. Nothing else changes.
void AbandonMiniPlay(Program& program);

// The program's own page work over `rules`: fetches the page with WebGet and
// tries the rules in order (FetchAndResolvePlay), on the thread that runs it.
MiniPlayPageWork RulesPageWork(RuleSet rules);

}  // namespace plimsar

#endif  // PLIMSAR_APP_MINI_PLAY_HANDLER_H_
