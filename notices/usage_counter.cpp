/*
 * Fetches the share page, runs the count pattern on the caller's RegexObject, and builds the
 * caption from that object's last match.
 */
#include "notices/usage_counter.h"

#include "web/web_request.h"

namespace plimsar {

void FindUsageCount(std::string_view sharePageUrl, RegexObject* counterRegex) {
  const Text page = Utf8TextToAnsi(WebGet(sharePageUrl));
  if (counterRegex != nullptr) counterRegex->Create(kCountPattern, page);
}

Text UsageCaption(const RegexObject* counterRegex) {
  Text caption(kUsageCaptionPrefix);
  if (counterRegex != nullptr) caption += counterRegex->GetSubmatchText(1, 1);
  return caption;
}

}  // namespace plimsar
