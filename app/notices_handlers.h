// MainWindow's first-activation handling (the update check, then the usage
// counter) and the hidden browser's document-ready handling.
#ifndef PLIMSAR_APP_NOTICES_HANDLERS_H_
#define PLIMSAR_APP_NOTICES_HANDLERS_H_

#include <string_view>

#include "app/program.h"
#include "regex/regex_object.h"

namespace plimsar {

// The update question.
inline constexpr std::string_view kUpdateQuestionText = "软件已更新，是否更新最新版本？";
inline constexpr std::string_view kUpdateQuestionTitle = "Qesto提示：";
inline constexpr int kUpdateQuestionStyle = 36;  // MB_YESNO | MB_ICONQUESTION

// What FirstRunFlag is written with once the share page has been shown.
inline constexpr std::string_view kFirstRunVisited = "假";

// Creates the update check's own RegexObject (program.UpdateRegex) and starts
// the notice's read off the GUI thread; when it arrives, runs CheckForUpdate
// and then ShowUsageCount on the GUI thread and releases the object. A
// destruction of MainWindow that the update check requests is only queued, so
// ShowUsageCount always runs first. Returns at once.
void OnMainWindowFirstActivated(Program& program);

// With `notice`, the first read of the configured notice: when it names another
// version, asks the update question. On Yes takes the download address from
// the notice read again with `updateRegex` and, when that is an http or https
// address, hands it to the shell and queues the destruction of MainWindow.
// Blocks while reading again.
void CheckForUpdate(Program& program, RegexObject& updateRegex, const Bytes& notice);

// Fetches the share page, runs the count pattern on CounterRegex, sets the
// caption to the prefix and the count (also when empty) and switches
// MainWindow's always-on-top on. Blocks while fetching.
void ShowUsageCount(Program& program);

// Document ready in the hidden browser 超文本浏览框2: writes "假" to
// FirstRunFlag and sets the caption again from the last match on CounterRegex
// (no fetch, no new run).
void OnCounterPageReady(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_NOTICES_HANDLERS_H_
