// Mini play: the page address in MainWindow's address box becomes a flash-player
// address shown in the player browser.
#ifndef PLIMSAR_RESOLVE_MINI_PLAY_H_
#define PLIMSAR_RESOLVE_MINI_PLAY_H_

#include <array>
#include <string_view>

#include "regex/regex_object.h"
#include "text/text.h"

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
void MiniPlay();

// The page work of MiniPlay: the UTF-8 page re-encoded with Utf8TextToAnsi,
// then each rule's object runs its pattern over it until one yields a non-empty
// group 1. Returns the player address, or the empty text when no rule matched.
// `ruleRegex` are the rule objects, one per rule, owned by the caller.
Text ResolvePlayerAddress(std::string_view utf8Page, std::array<RegexObject, 3>& ruleRegex,
                          std::string_view tudouWebHost);

#endif  // PLIMSAR_RESOLVE_MINI_PLAY_H_
