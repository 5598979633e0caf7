/*
 * Parses Set-Cookie values into Cookie records and builds a request's Cookie text from them, both
 * under the jar's one mutex. Take fills a record from the first name=value part, defaults its
 * domain to the host and its path to the request's directory, applies the attributes, then
 * replaces any record with the same name, domain and path. For filters by expiry, security, domain
 * and path, then puts longer paths first. Expired records stay stored until they are replaced; For
 * skips them.
 */
#include "web/cookie_jar.h"

#include <algorithm>
#include <cstdlib>

#include "text/text.h"
#include "web/request_headers.h"

namespace plimsar {

namespace {

// Example: "/dir/page?q=1" loses its query and its last '/' is at 4, giving "/dir"; "/page" gives
// "/" because that slash is at 0; an empty path, or one not starting with '/', also gives "/".
std::string DefaultPath(const std::string& requestPath) {
  std::string path = requestPath.substr(0, requestPath.find('?'));
  if (path.empty() || path[0] != '/') return "/";
  std::size_t last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// A suffix match only on a label boundary: "img.a.com" fits "a.com" because '.' comes before the
// suffix, while "xa.com" does not. Bytes are compared, so both must already be lower case.
bool DomainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// "/dir/x" fits "/dir" because the next character is '/', while "/directory" does not. cookiePath
// is never empty here, since Take stores only paths that start with '/'.
bool PathMatches(const std::string& path, const std::string& cookiePath) {
  if (path == cookiePath) return true;
  if (path.rfind(cookiePath, 0) != 0) return false;
  return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

void CookieJar::Take(std::string_view setCookie, const std::string& host, const std::string& requestPath,
                     std::time_t now, DateReader readDate) {
  Cookie cookie;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Using <= keeps a final empty part after a trailing ';'. An empty value still yields one empty
  // part, which has no '=' and is dropped.
  while (start <= setCookie.size()) {
    std::size_t end = setCookie.find(';', start);
    if (end == std::string_view::npos) end = setCookie.size();
    parts.push_back(TrimHeaderBlanks(setCookie.substr(start, end - start)));
    start = end + 1;
  }
  std::string_view pair = parts.empty() ? std::string_view() : parts[0];
  std::size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return;
  cookie.name = std::string(TrimHeaderBlanks(pair.substr(0, eq)));
  cookie.value = std::string(TrimHeaderBlanks(pair.substr(eq + 1)));
  if (cookie.name.empty()) return;
  cookie.domain = host;
  cookie.path = DefaultPath(requestPath);
  bool remove = false;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view attribute = parts[i];
    std::size_t aeq = attribute.find('=');
    std::string name = LowerCase(TrimHeaderBlanks(attribute.substr(0, aeq)));
    std::string_view value =
        aeq == std::string_view::npos ? std::string_view() : TrimHeaderBlanks(attribute.substr(aeq + 1));
    if (name == "domain" && !value.empty()) {
      std::string domain = LowerCase(value);
      if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      if (!DomainMatches(host, domain)) return;
      cookie.domain = domain;
      cookie.hostOnly = false;
    } else if (name == "path" && !value.empty() && value.front() == '/') {
      cookie.path = std::string(value);
    } else if (name == "secure") {
      cookie.secure = true;
    } else if (name == "max-age") {
      // A Max-Age that is not a number reads as 0 and so removes the cookie.
      long seconds = std::atol(std::string(value).c_str());
      cookie.session = false;
      cookie.expires = now + seconds;
      if (seconds <= 0) remove = true;
    } else if (name == "expires" && cookie.session) {
      // Expires is read only while no Max-Age or readable Expires came earlier; -1 leaves the
      // cookie a session cookie.
      std::time_t when = readDate(std::string(value).c_str());
      if (when != -1) {
        cookie.session = false;
        cookie.expires = when;
        if (when <= now) remove = true;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // The old record goes even when the new one is expired, and that is how a server deletes a
  // cookie.
  cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                [&](const Cookie& c) {
                                  return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
                                }),
                 cookies_.end());
  if (!remove) cookies_.push_back(std::move(cookie));
}

std::string CookieJar::For(const std::string& host, std::string_view requestPath, bool secure, std::time_t now) const {
  std::string path(requestPath.substr(0, requestPath.find('?')));
  std::lock_guard<std::mutex> lock(mutex_);
  // Pointers into cookies_ stay valid because the lock is held until out is built.
  std::vector<const Cookie*> chosen;
  for (const Cookie& c : cookies_) {
    if (!c.session && c.expires <= now) continue;
    if (c.secure && !secure) continue;
    if (c.hostOnly ? host != c.domain : !DomainMatches(host, c.domain)) continue;
    if (!PathMatches(path, c.path)) continue;
    chosen.push_back(&c);
  }
  // Longer paths first, as browsers send them.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string out;
  // Among paths of equal length, the stable sort keeps storage order, where a replaced cookie sits
  // last.
  for (const Cookie* c : chosen) {
    if (!out.empty()) out += "; ";
    out += c->name + "=" + c->value;
  }
  return out;
}

}  // namespace plimsar
