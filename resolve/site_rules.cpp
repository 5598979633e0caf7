/*
 * Holds the three built-in site rules and the helpers for a rule's player address.
 * IsValidPlayerTemplate checks a template's dollar signs, FillPlayerTemplate builds an address
 * from a match's groups, and IsPlayerAddress decides whether the result may be shown.
 */
#include "resolve/site_rules.h"

#include "web/url.h"

namespace plimsar {

namespace {

// `text` with every dollar sign doubled, so that a template takes it literally.
Text Literal(std::string_view text) { return ReplaceText(text, "$", "$$"); }

}  // namespace

std::vector<SiteRule> BuiltInRules(std::string_view tudouWebHost) {
  return {
      {"优酷", RuleSubject::kPage, "value=\"http://(.*?)swf\" >", "http://$1swf", {}},
      {"土豆", RuleSubject::kPage, ",icode: '(.*?)' ", "http://" + Literal(tudouWebHost) + "/v/$1/v.swf", {}},
      {"乐视", RuleSubject::kPage, "value=\"(.*?);autoplay=0", "$1", {}},
  };
}

bool IsValidPlayerTemplate(std::string_view playerTemplate) {
  for (size_t i = 0; i < playerTemplate.size(); ++i) {
    if (playerTemplate[i] != '$') continue;
    // A "$" at the very end has nothing to refer to.
    if (i + 1 == playerTemplate.size()) return false;
    const char next = playerTemplate[i + 1];
    if (next != '$' && (next < '1' || next > '9')) return false;
    // Skips the character after "$", so "$$1" is read as an escaped dollar sign followed by a
    // plain 1, not as "$1".
    ++i;
  }
  return true;
}

Text FillPlayerTemplate(std::string_view playerTemplate, const std::function<Text(int group)>& group) {
  Text address;
  for (size_t i = 0; i < playerTemplate.size(); ++i) {
    const char c = playerTemplate[i];
    // '\0' stands for "no next character", so a trailing "$" falls through to the last branch and
    // is copied.
    const char next = i + 1 < playerTemplate.size() ? playerTemplate[i + 1] : '\0';
    if (c == '$' && next == '$') {
      address.push_back('$');
      ++i;
    } else if (c == '$' && next >= '1' && next <= '9') {
      address.append(group(next - '0'));
      ++i;
    } else {
      address.push_back(c);
    }
  }
  return address;
}

bool IsPlayerAddress(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  const std::string_view rest = address.substr(address[4] == ':' ? 7 : 8);
  // An address with no host ("http:///etc/passwd") leads nowhere on the web.
  return !rest.empty() && rest.front() != '/' && rest.front() != '\\' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace plimsar
