// The usage counter: the view count of the share page in MainWindow's caption,
// and the record of the first-run visit.
#ifndef PLIMSAR_NOTICES_USAGE_COUNTER_H_
#define PLIMSAR_NOTICES_USAGE_COUNTER_H_

#include <string_view>

// Group 1 is the view count on the share page.
inline constexpr std::string_view kCountPattern = "vcnt\">(.*?)次浏览";

// The caption is this prefix followed directly by the count text.
inline constexpr std::string_view kUsageCaptionPrefix = "Plimsar 使用人数：";

// What FirstRunFlag is written with once the share page has been shown.
inline constexpr std::string_view kFirstRunVisited = "假";

// Fetches SharePageUrl(), runs the count pattern over it on CounterRegex, sets
// the caption to the prefix and the count (also when empty) and switches
// MainWindow's always-on-top on. Blocks while fetching.
void ShowUsageCount();

// Document ready in the hidden browser 超文本浏览框2: writes "假" to
// FirstRunFlag and sets the caption again from the last match on CounterRegex
// (no fetch, no new run).
void OnCounterPageReady();

#endif  // PLIMSAR_NOTICES_USAGE_COUNTER_H_
