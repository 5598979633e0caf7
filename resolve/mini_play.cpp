#include "resolve/mini_play.h"

#include <vector>

#include "regex/regex_object.h"
#include "web/web_request.h"

namespace plimsar {

namespace {

// One object per rule, each on the site rules' engine.
std::vector<RegexObject> RuleObjects(std::size_t count) {
  std::vector<RegexObject> objects;
  objects.reserve(count);
  for (std::size_t i = 0; i < count; ++i) objects.emplace_back(kSiteRuleEngine);
  return objects;
}

// Runs `rules` with their own objects, `ruleRegex[i]` for rule i.
PlayOutcome RunRules(std::string_view address, std::string_view utf8Page, const RuleSet& rules,
                     std::vector<RegexObject>& ruleRegex) {
  const Text page = Utf8TextToAnsi(utf8Page);
  for (size_t i = 0; i < rules.size(); ++i) {
    const SiteRule& rule = rules[i];
    RegexObject& regex = ruleRegex[i];
    // Only the first match counts: a later match of the same rule with a
    // non-empty group does not rescue an empty first one.
    regex.Create(rule.pattern, rule.subject == RuleSubject::kPage ? std::string_view(page) : address);
    if (regex.GetSubmatchText(1, 1).empty()) continue;
    Text player = FillPlayerTemplate(rule.player, [&regex](int group) { return regex.GetSubmatchText(1, group); });
    // A page must not lead the player to the user's files or to a script of
    // its own (file:, data:, javascript:): such a result is no match.
    if (!IsPlayerAddress(player)) continue;
    return {std::move(player), rule.referer, rule.name};
  }
  return {};
}

}  // namespace

PlayOutcome ResolvePlay(std::string_view address, std::string_view utf8Page, const RuleSet& rules) {
  std::vector<RegexObject> ruleRegex = RuleObjects(rules.size());
  return RunRules(address, utf8Page, rules, ruleRegex);
}

PlayOutcome FetchAndResolvePlay(std::string_view address, const PageFetch& fetch, const RuleSet& rules) {
  // The rule objects exist before the fetch and go when this returns.
  std::vector<RegexObject> ruleRegex = RuleObjects(rules.size());
  const Text page = fetch(address);
  return RunRules(address, page, rules, ruleRegex);
}

Text FetchPage(std::string_view address) { return WebGet(address); }

}  // namespace plimsar
