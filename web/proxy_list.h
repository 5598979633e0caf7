// WinINet's proxy lists: "host:port" for every scheme, or entries
// "scheme=host:port" separated by blanks or semicolons.
#ifndef PLIMSAR_WEB_PROXY_LIST_H_
#define PLIMSAR_WEB_PROXY_LIST_H_

#include <string>
#include <string_view>

namespace plimsar {

// The proxy WinINet picks from `list` for a plain (`secure` false) or secure
// request: the entry for that scheme, else the first entry without a scheme;
// empty for none.
std::string ProxyForScheme(std::string_view list, bool secure);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_PROXY_LIST_H_
