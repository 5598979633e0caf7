// The update check: at the first activation of MainWindow, a version-notice page
// that names a version other than our own leads to the update question.
#ifndef PLIMSAR_NOTICES_UPDATE_CHECK_H_
#define PLIMSAR_NOTICES_UPDATE_CHECK_H_

#include <string_view>

#include "regex/regex_object.h"

// The program's own version, compared with the notice's title as text.
inline constexpr std::string_view kOwnVersion = "4119";

// The notice page's title stands between these markers.
inline constexpr std::string_view kVersionStartMarker = "title content-title\">";
inline constexpr std::string_view kVersionEndMarker = "</h2>";

// Group 1 is the download address in the notice's body.
inline constexpr std::string_view kDownloadPattern = "clearfix\"> <p>(.*?)</p> </div>";

// The update question.
inline constexpr std::string_view kUpdateQuestionText = "软件已更新，是否更新最新版本？";
inline constexpr std::string_view kUpdateQuestionTitle = "Qesto提示：";
inline constexpr int kUpdateQuestionStyle = 36;  // MB_YESNO | MB_ICONQUESTION

// Reads UpdateNoticeUrl() and, when its version text is neither empty nor
// "4119", asks whether to update. On Yes reads the notice again, takes the
// download address from it with `updateRegex` (the first-activation handling's
// own object) and, when that address is an http or https address, hands it to
// the shell and queues the destruction of MainWindow. Blocks while reading.
void CheckForUpdate(RegexObject& updateRegex);

// Whether `address` may be handed to the shell as a download: it begins with
// "http://" or "https://", letter case ignored.
bool IsWebAddress(std::string_view address);

#endif  // PLIMSAR_NOTICES_UPDATE_CHECK_H_
