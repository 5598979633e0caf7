// The program's one URL splitter, as WinINet splits addresses
// (InternetCrackUrl, without escaping): for the whole-address read, the
// connectivity probe and the Location of a redirect, on both sessions. The
// page GET of WebRequest takes its address apart with web/url.h instead, as
// the sites' addresses have always been taken apart.
#ifndef PLIMSAR_WEB_URL_SPLIT_H_
#define PLIMSAR_WEB_URL_SPLIT_H_

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// An address in parts.
struct UrlParts {
  bool secure = false;               // "https"
  std::string host;                  // as written, without brackets
  int port = 0;                      // the explicit port, else 80 or 443
  std::string path;                  // path and query as written; may be empty
  std::optional<Text> userName;      // before the "@", when there is one
  std::optional<Text> password;      // after the user name's ":", when there is one
};

// Splits "http" or "https" "://" [user[:password]@] host [:port] [path][?query]
// (a query right after the host gets a "/" before it). Nothing for another
// scheme, an empty host, or a port that is not 1 to 65535 in digits.
std::optional<UrlParts> SplitUrl(std::string_view address);

// The address a Location header names, seen from the request to `base`:
// absolute ("http://..."), scheme-relative ("//host/..."), path-absolute
// ("/..."), a query alone ("?...") or relative to the base's folder; any "#"
// part dropped. User name and password are never carried over. Nothing when
// the location is absolute in another scheme or cannot be split.
std::optional<UrlParts> ResolveLocation(const UrlParts& base, std::string_view location);

// WinINet's object-name canonicalisation: "." and ".." segments of the path
// resolved, bytes 0x00-0x20 and 0x7F escaped as %XX; the query is kept but for
// the escaping; an empty path is "/".
std::string CanonicalObjectName(std::string_view path);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_URL_SPLIT_H_
