// The rules file a user edits: TOML, UTF-8, an array of [[rule]] tables tried in
// file order. Each rule has a name, exactly one of `page` or `address` (the
// pattern, run over the page or over the typed address), a `player` template
// and optionally a `referer`.
#ifndef PLIMSAR_RESOLVE_RULES_FILE_H_
#define PLIMSAR_RESOLVE_RULES_FILE_H_

#include <string_view>
#include <vector>

#include "resolve/site_rules.h"
#include "text/text.h"

namespace plimsar {

// One mistake found in a rules file.
struct RuleFileError {
  int line = 0;  // 1-based line of the mistake
  Text what;     // code page 936, says what is wrong
};

// What a rules file gives: its good rules in file order, and a mistake for
// each part left out (a whole file that does not parse gives no rules and one
// mistake).
struct ParsedRules {
  std::vector<SiteRule> rules;
  std::vector<RuleFileError> errors;
};

// Parses the UTF-8 text of a rules file. A rule with a missing, unknown or
// mistyped key, a pattern the regular-expression engine rejects, a bad
// template or a referer that is not a web address is left out with a mistake
// naming its line; the other rules still count. Texts come back in code page
// 936.
ParsedRules ParseRules(std::string_view utf8Text);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_RULES_FILE_H_
