/*
 * Picks a proxy from a WinINet-style list that is split at blanks and semicolons. The first entry
 * whose scheme matches wins; otherwise the first entry without a scheme is used.
 */
#include "web/proxy_list.h"

#include "text/text.h"

namespace plimsar {

std::string ProxyForScheme(std::string_view list, bool secure) {
  std::string any;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of("; ", start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view entry = list.substr(start, end - start);
    start = end + 1;
    // Runs of separators such as ";; " yield empty entries, which are skipped.
    if (entry.empty()) continue;
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      if (any.empty()) any = std::string(entry);
      continue;
    }
    // A scheme match returns at once, even after a plain entry; for example "any:3 https=p:2"
    // gives "p:2" for a secure request.
    if (LowerCase(entry.substr(0, eq)) == (secure ? "https" : "http")) return std::string(entry.substr(eq + 1));
  }
  return any;
}

}  // namespace plimsar
