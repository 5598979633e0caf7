// A cookie store of the kind WinINet keeps: cookies taken from Set-Cookie
// values with their domain, path, secure flag and expiry, and chosen again for
// the requests they apply to. The libcurl session keeps one for the process.
#ifndef PLIMSAR_WEB_COOKIE_JAR_H_
#define PLIMSAR_WEB_COOKIE_JAR_H_

#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

class CookieJar {
 public:
  // Reads an HTTP date ("expires" attribute); -1 when it cannot.
  using DateReader = std::time_t (*)(const char* date);

  // Stores the cookie of one Set-Cookie value received from `host` (lower
  // case) for `requestPath`, at time `now`. A cookie of the same name, domain
  // and path is replaced; an expired one (Max-Age 0 or less, a past Expires)
  // removes it. A value without "=", with an empty name or with a Domain that
  // does not cover `host` is ignored.
  void Take(std::string_view setCookie, const std::string& host, const std::string& requestPath, std::time_t now,
            DateReader readDate);

  // "a=1; b=2" for a request to `host` and `requestPath` (query ignored) at
  // time `now`: the unexpired cookies whose domain, path and secure flag fit,
  // longer paths first; empty when none applies.
  std::string For(const std::string& host, std::string_view requestPath, bool secure, std::time_t now) const;

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, no leading dot
    bool hostOnly = true;
    std::string path;
    bool secure = false;
    bool session = true;
    std::time_t expires = 0;
  };

  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
};

}  // namespace plimsar

#endif  // PLIMSAR_WEB_COOKIE_JAR_H_
