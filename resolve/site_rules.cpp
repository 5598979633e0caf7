#include "resolve/site_rules.h"

namespace plimsar {

Text BuildPlayerAddress(const SiteRule& rule, std::string_view group, std::string_view tudouWebHost) {
  Text address;
  switch (rule.form) {
    case PlayerAddressForm::kHttpAndSwf:
      address.append("http://").append(group).append("swf");
      break;
    case PlayerAddressForm::kTudouHost:
      address.append("http://").append(tudouWebHost).append("/v/").append(group).append("/v.swf");
      break;
    case PlayerAddressForm::kVerbatim:
      address.append(group);
      break;
  }
  return address;
}

}  // namespace plimsar
