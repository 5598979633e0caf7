/*
 * Looks up a compiled-in page by name, swapping in the server address, and lists the names of
 * every compiled-in page.
 */
#include "tests/pages/test_pages.h"

#include "tests/pages/test_pages_data.h"  // generated: kTestPages

namespace plimsar {

std::string TestPage(std::string_view name, std::string_view host) {
  for (const TestPageData& page : kTestPages) {
    if (page.name != name) continue;
    std::string text(reinterpret_cast<const char*>(page.bytes), page.size);
    static constexpr std::string_view kPlaceholder = "@HOST@";
    for (size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + host.size())) {
      text.replace(at, kPlaceholder.size(), host);
    }
    return text;
  }
  return {};
}

std::vector<std::string_view> TestPageNames() {
  std::vector<std::string_view> names;
  for (const TestPageData& page : kTestPages) names.push_back(page.name);
  return names;
}

}  // namespace plimsar
