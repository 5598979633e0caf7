// The fixture pages of the tests (the *.html files of this folder), compiled
// into the test programs so that native and Wine runs read the same bytes.
#ifndef PLIMSAR_TESTS_PAGES_TEST_PAGES_H_
#define PLIMSAR_TESTS_PAGES_TEST_PAGES_H_

#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

// The UTF-8 bytes of page `name` ("youku.html", ...) with every "@HOST@" replaced
// by `host` (host[:port] of the server that will serve it); empty for an unknown
// name.
std::string TestPage(std::string_view name, std::string_view host);

// The names of every page, in file-name order.
std::vector<std::string_view> TestPageNames();

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_PAGES_TEST_PAGES_H_
