// Mini play's page work: a typed address and its video page become a player
// address by the site rules. No window is touched, so it may run on any thread.
#ifndef PLIMSAR_RESOLVE_MINI_PLAY_H_
#define PLIMSAR_RESOLVE_MINI_PLAY_H_

#include <functional>
#include <string_view>

#include "resolve/rule_set.h"
#include "text/text.h"

namespace plimsar {

// What the page work found. An empty `playerAddress` means no rule matched.
struct PlayOutcome {
  Text playerAddress;  // an http:// or https:// address
  Text referer;        // the matching rule's referer; empty for none
  Text ruleName;       // the matching rule's name
};

// Fetches a page: its body as UTF-8 bytes, empty on failure.
using PageFetch = std::function<Text(std::string_view address)>;

// The rules of `rules` in order over `utf8Page` (re-encoded with
// Utf8TextToAnsi) or over `address`, as each rule says. A rule matches when its
// first match has a non-empty group 1 and its filled template is a web address
// (IsPlayerAddress); the first rule that matches gives the outcome.
PlayOutcome ResolvePlay(std::string_view address, std::string_view utf8Page, const RuleSet& rules);

// The whole page work: one rule object per rule is made, then the page at
// `address` (taken as it is, empty included) is fetched once with `fetch`,
// then the rules run as ResolvePlay runs them. Blocks while fetching.
PlayOutcome FetchAndResolvePlay(std::string_view address, const PageFetch& fetch, const RuleSet& rules);

// The program's page fetch: WebGet.
Text FetchPage(std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_MINI_PLAY_H_
