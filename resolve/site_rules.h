// The three video sites mini play recognises: one pattern per site, tried in
// this order, and the way each builds its player address from group 1.
#ifndef PLIMSAR_RESOLVE_SITE_RULES_H_
#define PLIMSAR_RESOLVE_SITE_RULES_H_

#include <array>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// How a rule turns its group text g into the player's address.
enum class PlayerAddressForm {
  kHttpAndSwf,  // "http://" + g + "swf"
  kTudouHost,   // "http://" + TudouWebHost() + "/v/" + g + "/v.swf"
  kVerbatim,    // g itself
};

// One site rule. Group 1 of `pattern` captures the piece of the page the player
// address is built from.
struct SiteRule {
  std::string_view site;
  std::string_view pattern;
  PlayerAddressForm form;
};

// The rules in the order they are tried; the first whose group 1 is not empty
// wins. The blanks in the patterns are part of them.
inline constexpr std::array<SiteRule, 3> kSiteRules = {{
    {"优酷", "value=\"http://(.*?)swf\" >", PlayerAddressForm::kHttpAndSwf},
    {"土豆", ",icode: '(.*?)' ", PlayerAddressForm::kTudouHost},
    {"乐视", "value=\"(.*?);autoplay=0", PlayerAddressForm::kVerbatim},
}};

// The player address `rule` builds from its group text, by plain concatenation;
// `tudouWebHost` is the second site's host (host[:port], no scheme).
Text BuildPlayerAddress(const SiteRule& rule, std::string_view group, std::string_view tudouWebHost);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_SITE_RULES_H_
