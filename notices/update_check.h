// The update check: a version-notice page that names a version other than our
// own leads to the update question, and an accepted update to a download.
#ifndef PLIMSAR_NOTICES_UPDATE_CHECK_H_
#define PLIMSAR_NOTICES_UPDATE_CHECK_H_

#include <functional>
#include <string_view>

#include "plimsar_version.h"
#include "regex/regex_object.h"
#include "text/text.h"

namespace plimsar {

// The program's own version ("4119", the project version of the build),
// compared with the notice's title as text.
inline constexpr std::string_view kOwnVersion = PLIMSAR_VERSION_TEXT;

// The notice page's title stands between these markers.
inline constexpr std::string_view kVersionStartMarker = "title content-title\">";
inline constexpr std::string_view kVersionEndMarker = "</h2>";

// Group 1 is the download address in the notice's body.
inline constexpr std::string_view kDownloadPattern = "clearfix\"> <p>(.*?)</p> </div>";

// Takes the version from `firstRead` (what ReadUrlBytes gave for `noticeUrl`)
// and, when it is neither empty nor "4119", asks `acceptUpdate`. When it
// answers true, reads the notice again and takes the download address from it
// with `updateRegex` (the caller's own object). Returns that address when it is
// an http or https address, else the empty text (no question, a refusal, or
// anything else on the page). Blocks while reading again.
Text FindUpdateDownload(std::string_view noticeUrl, const Bytes& firstRead, RegexObject& updateRegex,
                        const std::function<bool()>& acceptUpdate);

}  // namespace plimsar

#endif  // PLIMSAR_NOTICES_UPDATE_CHECK_H_
