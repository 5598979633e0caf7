#include "resolve/mini_play.h"

#include "web/web_request.h"

namespace plimsar {

Text ResolvePlayerAddress(std::string_view utf8Page, SiteRuleObjects& ruleRegex, std::string_view tudouWebHost) {
  const Text page = Utf8TextToAnsi(utf8Page);
  for (size_t i = 0; i < kSiteRules.size(); ++i) {
    // Only the first match counts: a later match of the same rule with a
    // non-empty group does not rescue an empty first one.
    ruleRegex[i].Create(kSiteRules[i].pattern, page);
    const Text group = ruleRegex[i].GetSubmatchText(1, 1);
    if (!group.empty()) return BuildPlayerAddress(kSiteRules[i], group, tudouWebHost);
  }
  return {};
}

Text FetchPlayerAddress(std::string_view pageAddress, SiteRuleObjects& ruleRegex, std::string_view tudouWebHost) {
  return ResolvePlayerAddress(WebGet(pageAddress), ruleRegex, tudouWebHost);
}

}  // namespace plimsar
