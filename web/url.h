// Taking an address apart for a web request: host, port and object name.
//
// These work on the text alone: there is no URL grammar, no percent-decoding
// and no validation, so a malformed address gives malformed parts (and the
// request made from them fails). Every input gives some result. An address is
// read up to its first zero byte, like every text.
#ifndef PLIMSAR_WEB_URL_H_
#define PLIMSAR_WEB_URL_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// The host of `address`, lower-cased (ASCII letters only).
//
// Without `labelCount` (the form requests use): the host is what stands between
// "https://" (when the address starts with it) or the first "http://" (one is
// assumed in front when none occurs) and the next "/"; a "/" is appended first
// when the address does not end with one, so a query right after the host stays
// part of it. `rootDomain` then keeps only the last two dot-separated labels.
//
// With `labelCount` (any value, even 0 or negative): every "http://" and then
// every "https://" is removed and the text is cut before its first "/". With
// `rootDomain` the host is the last labelCount + 1 labels, otherwise the last
// labelCount + 2; for "w.x.y.z" labelCount 0 gives "z" / "y.z" and 1 gives
// "y.z" / "x.y.z". A text with fewer labels is kept whole.
//
// Unless `keepPort`, the host is cut before its first ":" (which also cuts user
// information at its colon).
Text UrlHost(std::string_view address, bool rootDomain = false, bool keepPort = false,
             std::optional<std::int32_t> labelCount = std::nullopt);

// The port of `address`: the text after the last ":" of UrlHost(address,
// keepPort) read as an integer (0 when it does not start with digits); without
// a ":" 443 when the address starts with "https" (any letter case), else 80.
std::int32_t UrlPort(std::string_view address);

// The object name of `address`: from the first "/" at or after where its host
// stands (found ignoring ASCII case) to the end, letter case and query kept;
// "/" when there is no such "/".
Text UrlPath(std::string_view address);

// Whether `address` begins with "http://" or "https://", letter case ignored.
bool IsWebAddress(std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_URL_H_
