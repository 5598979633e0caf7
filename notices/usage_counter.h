// The usage counter: the view count of the share page, for MainWindow's caption.
#ifndef PLIMSAR_NOTICES_USAGE_COUNTER_H_
#define PLIMSAR_NOTICES_USAGE_COUNTER_H_

#include <string_view>

#include "regex/regex_object.h"
#include "text/text.h"

namespace plimsar {

// Group 1 is the view count on the share page.
inline constexpr std::string_view kCountPattern = "vcnt\">(.*?)次浏览";

// The caption is this prefix followed directly by the count text.
inline constexpr std::string_view kUsageCaptionPrefix = "Plimsar 使用人数：";

// Fetches `sharePageUrl` with WebGet, re-encodes it with Utf8TextToAnsi and runs
// the count pattern over it on `counterRegex` (nothing runs without an object).
// Blocks while fetching.
void FindUsageCount(std::string_view sharePageUrl, RegexObject* counterRegex);

// The prefix followed by the count of the last run on `counterRegex` (group 1 of
// its first match, as captured); the prefix alone without an object or a match.
Text UsageCaption(const RegexObject* counterRegex);

}  // namespace plimsar

#endif  // PLIMSAR_NOTICES_USAGE_COUNTER_H_
