// Mini play's page work: a video page becomes a flash-player address by the site
// rules.
#ifndef PLIMSAR_RESOLVE_MINI_PLAY_H_
#define PLIMSAR_RESOLVE_MINI_PLAY_H_

#include <array>
#include <string_view>

#include "regex/regex_object.h"
#include "resolve/site_rules.h"
#include "text/text.h"

namespace plimsar {

// The engine the site rules run on, in both programs: PCRE2, whose work is
// bounded (VBScript.RegExp's grows with the square of a hostile page's line)
// and which needs no COM apartment, so the rules can run on any thread.
inline constexpr RegexEngineKind kSiteRuleEngine = RegexEngineKind::kPcre2;

// One site rule's object: a RegexObject on kSiteRuleEngine.
class SiteRuleRegex : public RegexObject {
 public:
  SiteRuleRegex() : RegexObject(kSiteRuleEngine) {}
};

// The rule objects: one per site rule, in the rules' order.
using SiteRuleObjects = std::array<SiteRuleRegex, kSiteRules.size()>;

// The page work of mini play: the UTF-8 page re-encoded with Utf8TextToAnsi,
// then each rule's object runs its pattern over it until one yields a non-empty
// group 1. Returns the player address, or the empty text when no rule matched.
// `ruleRegex` are owned by the caller.
Text ResolvePlayerAddress(std::string_view utf8Page, SiteRuleObjects& ruleRegex, std::string_view tudouWebHost);

// Fetches `pageAddress` (taken as it is, empty included) with WebGet and
// resolves the page as ResolvePlayerAddress does. Blocks while fetching.
Text FetchPlayerAddress(std::string_view pageAddress, SiteRuleObjects& ruleRegex, std::string_view tudouWebHost);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_MINI_PLAY_H_
