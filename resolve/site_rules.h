// A site rule: a pattern run over a video page (or over the typed address) and
// the template its first match turns into the player's address. The three
// rules the program was born with are built in; more come from rules files.
#ifndef PLIMSAR_RESOLVE_SITE_RULES_H_
#define PLIMSAR_RESOLVE_SITE_RULES_H_

#include <functional>
#include <string_view>
#include <vector>

#include "regex/regex_engine.h"
#include "text/text.h"

namespace plimsar {

// The engine the site rules run on, in both programs: PCRE2, whose work is
// bounded (VBScript.RegExp's grows with the square of a hostile page's line)
// and which needs no COM apartment, so the rules can run on any thread.
inline constexpr RegexEngineKind kSiteRuleEngine = RegexEngineKind::kPcre2;

// What a rule's pattern runs over.
enum class RuleSubject {
  kPage,     // the fetched page, re-encoded to code page 936
  kAddress,  // the address as typed
};

// One site rule; every text is code page 936.
struct SiteRule {
  Text name;                              // the site, as messages name it
  RuleSubject subject = RuleSubject::kPage;
  Text pattern;                           // group 1 must be non-empty for a match
  Text player;                            // the player address template ($1-$9, $$)
  Text referer;                           // the embedding page's address; empty for none
};

// The built-in rules in the order they are tried, before any rule of a file.
// Their patterns (blanks included) and the addresses they build are those the
// program always had: "http://" + g + "swf", "http://" + `tudouWebHost` +
// "/v/" + g + "/v.swf" and g itself, for group text g.
std::vector<SiteRule> BuiltInRules(std::string_view tudouWebHost);

// Whether `playerTemplate` uses "$" only as "$1".."$9" or "$$".
bool IsValidPlayerTemplate(std::string_view playerTemplate);

// `playerTemplate` with each "$n" replaced by group(n) and each "$$" by one
// dollar sign; any other "$" stays as it is.
Text FillPlayerTemplate(std::string_view playerTemplate, const std::function<Text(int group)>& group);

// Whether `address` may be shown as a player: an http:// or https:// address
// (the scheme in any letter case) with a host part. Anything else, file: and
// data: addresses included, counts as no match.
bool IsPlayerAddress(std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_SITE_RULES_H_
