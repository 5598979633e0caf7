// Cookie lists kept by the caller: "name=value" entries separated by ";".
//
// Spaces (half-width, and the full-width pair 161 161) in a list are ignored on
// input; a merged list is written with "; " between entries. Entries and names
// compare by exact bytes.
#ifndef PLIMSAR_WEB_COOKIES_H_
#define PLIMSAR_WEB_COOKIES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace plimsar {

// Folds the cookies a response set (`newCookies`) into the caller's list
// (`oldCookies`). Both are in/out: `newCookies` is written back without spaces
// and `oldCookies` becomes the merged list, of which a copy is returned.
// The merged list holds the new entries in the order received, then the old
// entries whose names the new list lacks (of several old entries with one name,
// the first); entries ending in "=deleted" are left out, yet their names still
// keep old entries of that name out, so a response can delete a cookie; exact
// duplicates are kept only once.
Text MergeCookies(Text& oldCookies, Text& newCookies);

// The name of a "name=value" entry: the text before its first "=", trimmed; an
// entry without "=" is, trimmed, its own name.
Text CookieName(std::string_view entry);

// True when the CookieName of some entry of `list` equals `name`.
bool HasCookieName(const std::vector<Text>& list, std::string_view name);

// `text` split on `separator` with every piece kept only at its first
// occurrence, joined again with `separator` (no separator at the end).
Text JoinUnique(std::string_view text, std::string_view separator);

// The 1-based index of the first entry of `list` equal to `text`; -1 when none.
std::int32_t IndexOfText(const std::vector<Text>& list, std::string_view text);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_COOKIES_H_
