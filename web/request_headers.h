// Request headers as WinINet keeps them for a request: an ordered list in
// which adding a header that is there already removes the old line and
// appends the new one. The libcurl session composes its header block with it.
#ifndef PLIMSAR_WEB_REQUEST_HEADERS_H_
#define PLIMSAR_WEB_REQUEST_HEADERS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plimsar {

// Header lines as (name, value), in the order they are sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Whether two names are equal ignoring ASCII case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `s` without blanks and tabs at its start and blanks, tabs and line breaks at
// its end.
std::string_view TrimHeaderBlanks(std::string_view s);

// The index of the first header named `name` (any case); -1 when there is none.
std::ptrdiff_t HeaderIndex(const HeaderList& headers, std::string_view name);

// Appends the header unless one of that name is there.
void AddHeaderIfNew(HeaderList& headers, std::string name, std::string value);

// Removes the header of that name (when there) and, unless `value` is empty,
// appends it with `value`: a replaced header moves to the end.
void ReplaceHeader(HeaderList& headers, std::string name, std::string value);

// Adds a caller's block: lines separated by CR and/or LF, each "Name: value"
// replacing any header of that name; lines without a name are skipped.
void AddCallerHeaderLines(HeaderList& headers, std::string_view block);

// The value of a Basic "Authorization" line for `user` and `password`.
std::string BasicAuthorization(std::string_view user, std::string_view password);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_REQUEST_HEADERS_H_
