// The Internet session over libcurl, sending and answering as WinINet does.
//
// libcurl is used for one request/response exchange at a time; what WinINet
// does around that is done here: the header block is composed in WinINet's
// order (Host, Content-Length, User-Agent, the caller's lines, Cookie) and curl
// adds none of its own, redirects are followed here, cookies live in a
// process-wide store of our own, and the response headers are rebuilt in
// WinINet's raw form.
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "web/internet_session.h"

namespace {

// WinINet's default time limits: 60 s to connect, 30 s without a byte received.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kReceiveTimeoutSeconds = 30;
// Redirects followed for one request before giving up.
constexpr int kMaxRedirects = 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::mutex extraAuthorityMutex;
std::string extraAuthorityFile;

std::string ExtraAuthorities() {
  std::lock_guard<std::mutex> lock(extraAuthorityMutex);
  return extraAuthorityFile;
}

// ---------------------------------------------------------------------------
// The process-wide cookie store (WinINet's is per user; one process is enough
// here).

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

class CookieStore {
 public:
  static CookieStore& Instance() {
    static CookieStore store;
    return store;
  }

  // Stores the cookie of one Set-Cookie value received from `host` for `path`.
  void Take(std::string_view setCookie, const std::string& host, const std::string& requestPath) {
    Cookie cookie;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= setCookie.size()) {
      std::size_t end = setCookie.find(';', start);
      if (end == std::string_view::npos) end = setCookie.size();
      parts.push_back(TrimBlanks(setCookie.substr(start, end - start)));
      start = end + 1;
    }
    std::string_view pair = parts.empty() ? std::string_view() : parts[0];
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return;
    cookie.name = std::string(TrimBlanks(pair.substr(0, eq)));
    cookie.value = std::string(TrimBlanks(pair.substr(eq + 1)));
    if (cookie.name.empty()) return;
    cookie.domain = host;
    cookie.path = DefaultPath(requestPath);
    bool remove = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      std::string_view attribute = parts[i];
      std::size_t aeq = attribute.find('=');
      std::string name = Lower(TrimBlanks(attribute.substr(0, aeq)));
      std::string_view value = aeq == std::string_view::npos ? std::string_view() : TrimBlanks(attribute.substr(aeq + 1));
      if (name == "domain" && !value.empty()) {
        std::string domain = Lower(value);
        if (domain.front() == '.') domain.erase(0, 1);
        if (!DomainMatches(host, domain)) return;
        cookie.domain = domain;
        cookie.hostOnly = false;
      } else if (name == "path" && !value.empty() && value.front() == '/') {
        cookie.path = std::string(value);
      } else if (name == "secure") {
        cookie.secure = true;
      } else if (name == "max-age") {
        long seconds = std::atol(std::string(value).c_str());
        cookie.session = false;
        cookie.expires = std::time(nullptr) + seconds;
        if (seconds <= 0) remove = true;
      } else if (name == "expires" && cookie.session) {
        std::time_t when = curl_getdate(std::string(value).c_str(), nullptr);
        if (when != -1) {
          cookie.session = false;
          cookie.expires = when;
          if (when <= std::time(nullptr)) remove = true;
        }
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& c) {
                                    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
                                  }),
                   cookies_.end());
    if (!remove) cookies_.push_back(std::move(cookie));
  }

  // "a=1; b=2" for a request to `host` and `path`; empty when none applies.
  std::string For(const std::string& host, std::string_view requestPath, bool secure) {
    std::string path(requestPath.substr(0, requestPath.find('?')));
    std::time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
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
    for (const Cookie* c : chosen) {
      if (!out.empty()) out += "; ";
      out += c->name + "=" + c->value;
    }
    return out;
  }

 private:
  static std::string DefaultPath(const std::string& requestPath) {
    std::string path = requestPath.substr(0, requestPath.find('?'));
    if (path.empty() || path[0] != '/') return "/";
    std::size_t last = path.rfind('/');
    return last == 0 ? "/" : path.substr(0, last);
  }
  static bool DomainMatches(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
  }
  static bool PathMatches(const std::string& path, const std::string& cookiePath) {
    if (path == cookiePath) return true;
    if (path.rfind(cookiePath, 0) != 0) return false;
    return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
  }

  std::mutex mutex_;
  std::vector<Cookie> cookies_;
};

// ---------------------------------------------------------------------------
// Addresses.

struct Target {
  bool secure = false;
  std::string host;  // lower case
  int port = 80;
  std::string path;  // object name with query, as sent

  std::string HostHeader() const {
    bool defaultPort = secure ? port == 443 : port == 80;
    return defaultPort ? host : host + ":" + std::to_string(port);
  }
  std::string Origin() const {
    return std::string(secure ? "https://" : "http://") + HostForUrl() + ":" + std::to_string(port);
  }
  std::string HostForUrl() const { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }
};

// WinINet's object-name canonicalisation: "." and ".." segments of the path are
// resolved, spaces and control bytes escaped; the query is kept as it is but for
// the escaping.
std::string CanonicalPath(std::string_view path) {
  std::size_t q = path.find('?');
  std::string_view pathPart = path.substr(0, q);
  std::vector<std::string> segments;
  std::size_t start = pathPart.empty() || pathPart[0] != '/' ? 0 : 1;
  bool trailing = false;
  while (start <= pathPart.size()) {
    std::size_t end = pathPart.find('/', start);
    if (end == std::string_view::npos) end = pathPart.size();
    std::string_view segment = pathPart.substr(start, end - start);
    trailing = false;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      trailing = true;
    } else if (segment == ".") {
      trailing = true;
    } else {
      segments.emplace_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  if (trailing || out.empty()) out += "/";
  if (q != std::string_view::npos) out += path.substr(q);
  std::string escaped;
  for (char c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", u);
      escaped += buffer;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Resolves `location` against `base` (when given) with curl's URL parser; false when it is
// not an http or https address.
bool Resolve(const std::optional<Target>& base, const std::string& location, Target* out) {
  CURLU* url = curl_url();
  bool ok = (!base || curl_url_set(url, CURLUPART_URL, (base->Origin() + base->path).c_str(), CURLU_PATH_AS_IS) ==
                          CURLUE_OK) &&
            curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_ALLOW_SPACE | CURLU_PATH_AS_IS) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  char* path = nullptr;
  char* query = nullptr;
  if (ok) {
    ok = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
         curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
         curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
         curl_url_get(url, CURLUPART_PATH, &path, 0) == CURLUE_OK;
    curl_url_get(url, CURLUPART_QUERY, &query, 0);
  }
  if (ok) {
    std::string s = Lower(scheme);
    ok = s == "http" || s == "https";
    out->secure = s == "https";
    out->host = Lower(host);
    if (out->host.size() > 2 && out->host.front() == '[') out->host = out->host.substr(1, out->host.size() - 2);
    out->port = std::atoi(port);
    out->path = CanonicalPath(std::string(path) + (query ? "?" + std::string(query) : ""));
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_free(path);
  curl_free(query);
  curl_url_cleanup(url);
  return ok;
}

// ---------------------------------------------------------------------------
// Request headers as WinINet keeps them: an ordered list where adding a header
// that is there already removes the old one and appends the new one.

using HeaderList = std::vector<std::pair<std::string, std::string>>;

std::ptrdiff_t IndexOf(const HeaderList& headers, std::string_view name) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (EqualsIgnoringCase(headers[i].first, name)) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

void AddIfNew(HeaderList& headers, std::string name, std::string value) {
  if (IndexOf(headers, name) < 0) headers.emplace_back(std::move(name), std::move(value));
}

void Replace(HeaderList& headers, std::string name, std::string value) {
  std::ptrdiff_t at = IndexOf(headers, name);
  if (at >= 0) headers.erase(headers.begin() + at);
  if (!value.empty()) headers.emplace_back(std::move(name), std::move(value));
}

// The caller's block: lines separated by CR and/or LF, "Name: value" each.
void AddCallerLines(HeaderList& headers, std::string_view block) {
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = TrimBlanks(line.substr(0, colon));
      if (!name.empty()) Replace(headers, std::string(name), std::string(TrimBlanks(line.substr(colon + 1))));
    }
    start = end + 1;
  }
}

// ---------------------------------------------------------------------------

struct SessionSettings {
  std::string agent;
  InternetAccess access = InternetAccess::kDirect;
  std::string proxyName;  // WinINet's list form: "host:port" or "http=host:port ..."
  std::string userName;
  std::string password;
  bool hasUser = false;
};

// The proxy WinINet would pick for a scheme from its proxy list; empty for none.
std::string ProxyFor(const std::string& list, bool secure) {
  std::string any;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of("; ", start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      if (any.empty()) any = entry;
      continue;
    }
    std::string scheme = Lower(entry.substr(0, eq));
    if (scheme == (secure ? "https" : "http")) return entry.substr(eq + 1);
  }
  return any;
}

class CurlRequest : public InternetRequest {
 public:
  CurlRequest(SessionSettings settings, Target target, std::string verb, std::string version, std::uint32_t flags)
      : settings_(std::move(settings)),
        target_(std::move(target)),
        verb_(std::move(verb)),
        version_(std::move(version)),
        flags_(flags) {
    headers_.emplace_back("Host", target_.HostHeader());
  }

  ~CurlRequest() override { EndTransfer(); if (multi_) curl_multi_cleanup(multi_); }

  bool Send(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) override {
    if (sent_) return false;
    sent_ = true;
    body_.assign(body ? reinterpret_cast<const char*>(body) : "", body ? bodyLength : 0);
    if (!body_.empty() || verb_ != "GET") AddIfNew(headers_, "Content-Length", std::to_string(body_.size()));
    if (!settings_.agent.empty()) AddIfNew(headers_, "User-Agent", settings_.agent);
    AddCallerLines(headers_, headers);
    multi_ = curl_multi_init();
    if (!multi_) return false;
    bool triedAuthorization = false;
    for (int hop = 0;; ++hop) {
      if (!(flags_ & kInternetFlagNoCookies)) {
        std::string cookies = CookieStore::Instance().For(target_.host, target_.path, target_.secure);
        if (!cookies.empty()) Replace(headers_, "Cookie", cookies);
      }
      if (!Exchange()) return false;
      if (!(flags_ & kInternetFlagNoCookies)) {
        for (const auto& [name, value] : response_) {
          if (EqualsIgnoringCase(name, "Set-Cookie")) CookieStore::Instance().Take(value, target_.host, target_.path);
        }
      }
      if (status_ == 401 && settings_.hasUser && !triedAuthorization && IsBasicChallenge()) {
        triedAuthorization = true;
        DrainBody();
        Replace(headers_, "Authorization", "Basic " + Base64(settings_.userName + ":" + settings_.password));
        continue;
      }
      std::string location = ResponseHeader("Location");
      bool redirect = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
      if (!redirect || location.empty() || (flags_ & kInternetFlagNoAutoRedirect)) return true;
      Target next;
      if (!Resolve(target_, location, &next)) return true;
      // Plain to secure only when the flags allow it; secure to plain never.
      if (target_.secure && !next.secure && !(flags_ & kInternetFlagIgnoreRedirectToHttp)) return Fail();
      if (!target_.secure && next.secure && !(flags_ & kInternetFlagIgnoreRedirectToHttps)) return Fail();
      if (hop + 1 >= kMaxRedirects) return Fail();
      DrainBody();
      if (verb_ != "GET" && verb_ != "HEAD" && status_ != 307 && status_ != 308) {
        verb_ = "GET";
        body_.clear();
        std::ptrdiff_t at = IndexOf(headers_, "Content-Length");
        if (at >= 0) headers_.erase(headers_.begin() + at);
      }
      // As WinINet does: the Host line is written anew (so it moves to the end)
      // and a request that goes on as a GET loses its Content-Type.
      target_ = next;
      Replace(headers_, "Host", target_.HostHeader());
      if (verb_ == "GET") Replace(headers_, "Content-Type", "");
      if (!(flags_ & kInternetFlagNoCookies)) Replace(headers_, "Cookie", "");
    }
  }

  bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) override {
    *read = 0;
    if (!haveResponse_) return false;
    while (pending_.size() == pendingStart_ && !done_) Pump();
    std::size_t available = pending_.size() - pendingStart_;
    if (available == 0) {
      return result_ == CURLE_OK;
    }
    std::size_t n = std::min(size, available);
    std::memcpy(buffer, pending_.data() + pendingStart_, n);
    pendingStart_ += n;
    if (pendingStart_ == pending_.size()) {
      pending_.clear();
      pendingStart_ = 0;
    }
    *read = n;
    return true;
  }

  std::optional<Text> RawHeaders() override {
    if (!haveResponse_) return std::nullopt;
    Text raw = statusLine_ + "\r\n";
    for (const auto& [name, value] : response_) raw += name + ": " + value + "\r\n";
    raw += "\r\n";
    return raw;
  }

  std::optional<Text> ContentLength() override {
    if (!haveResponse_) return std::nullopt;
    for (const auto& [name, value] : response_) {
      if (EqualsIgnoringCase(name, "Content-Length")) return value;
    }
    return std::nullopt;
  }

 private:
  bool Fail() {
    EndTransfer();
    haveResponse_ = false;
    return false;
  }

  bool IsBasicChallenge() const {
    for (const auto& [name, value] : response_) {
      if (EqualsIgnoringCase(name, "WWW-Authenticate") && Lower(value).rfind("basic", 0) == 0) return true;
    }
    return false;
  }

  static std::string Base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
      unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                   static_cast<unsigned char>(in[i + 2]);
      out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    if (i + 1 == in.size()) {
      unsigned v = static_cast<unsigned char>(in[i]) << 16;
      out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
      unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
      out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
  }

  std::string ResponseHeader(std::string_view name) const {
    for (const auto& [n, v] : response_) {
      if (EqualsIgnoringCase(n, name)) return v;
    }
    return {};
  }

  void EndTransfer() {
    if (easy_) {
      curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
      easy_ = nullptr;
    }
    if (list_) {
      curl_slist_free_all(list_);
      list_ = nullptr;
    }
  }

  void DrainBody() {
    discard_ = true;
    while (!done_) Pump();
    discard_ = false;
    pending_.clear();
    pendingStart_ = 0;
  }

  // One exchange with the current target: sends the request and waits for the
  // response headers (past any 1xx). False when no response came.
  bool Exchange() {
    EndTransfer();
    easy_ = curl_easy_init();
    if (!easy_) return false;
    done_ = false;
    result_ = CURLE_OK;
    haveResponse_ = false;
    headersDone_ = false;
    response_.clear();
    statusLine_.clear();
    pending_.clear();
    pendingStart_ = 0;

    std::string proxy;
    if (settings_.access == InternetAccess::kProxy) proxy = ProxyFor(settings_.proxyName, target_.secure);
    bool viaProxy = !proxy.empty();
    bool tunnel = viaProxy && target_.secure;

    curl_easy_setopt(easy_, CURLOPT_URL, (target_.Origin() + "/").c_str());
    std::string requestTarget = viaProxy && !tunnel ? target_.Origin() + target_.path : target_.path;
    if (viaProxy && !tunnel && target_.port == 80) requestTarget = "http://" + target_.HostForUrl() + target_.path;
    curl_easy_setopt(easy_, CURLOPT_REQUEST_TARGET, requestTarget.c_str());
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, verb_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION,
                     version_ == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (!body_.empty()) {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    } else if (verb_ == "HEAD") {
      curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    }
    // Direct access ignores the environment's proxy settings; preconfigured
    // access is what the environment says.
    if (!viaProxy && settings_.access != InternetAccess::kPreconfig) curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    if (viaProxy) {
      curl_easy_setopt(easy_, CURLOPT_PROXY, ("http://" + proxy).c_str());
      curl_easy_setopt(easy_, CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
    }
    // Exactly the composed block: curl's own Accept, Content-Type, Expect and
    // Proxy-Connection lines are suppressed unless the block has them.
    // A leading empty "Host:" stops curl putting a Host line first, so ours
    // goes out where it stands in the block.
    list_ = curl_slist_append(list_, "Host:");
    for (const auto& [name, value] : headers_) list_ = curl_slist_append(list_, (name + ": " + value).c_str());
    for (const char* own : {"Accept", "Content-Type", "Expect", "Proxy-Connection", "Transfer-Encoding"}) {
      if (IndexOf(headers_, own) < 0) list_ = curl_slist_append(list_, (std::string(own) + ":").c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list_);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, kReceiveTimeoutSeconds);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 256L * 1024L);
    std::string authorities = ExtraAuthorities();
    if (!authorities.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, authorities.c_str());
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
    while (!headersDone_ && !done_) Pump();
    if (!headersDone_) {
      // HTTP/0.9 (no status line): WinINet takes it as "HTTP/1.0 200 OK".
      if (pending_.empty() || result_ != CURLE_OK) return false;
    }
    if (statusLine_.empty()) {
      statusLine_ = "HTTP/1.0 200 OK";
      status_ = 200;
    }
    haveResponse_ = true;
    return true;
  }

  void Pump() {
    int running = 0;
    // One perform reads the socket once; go on while it keeps giving data, so
    // that a fast sender is read in few rounds (a few buffers at most).
    std::size_t before;
    int rounds = 0;
    do {
      before = pending_.size();
      curl_multi_perform(multi_, &running);
    } while (running && pending_.size() > before && ++rounds < 8);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (!done_ && running == 0) done_ = true;
    if (!done_ && !HaveWhatCallerWaitsFor()) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }

  bool HaveWhatCallerWaitsFor() const { return haveResponse_ ? pending_.size() > pendingStart_ : headersDone_; }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      request->response_.clear();
      request->statusLine_ = std::string(TrimBlanks(line));
      std::size_t sp = request->statusLine_.find(' ');
      request->status_ = sp == std::string::npos ? 0 : std::atoi(request->statusLine_.c_str() + sp + 1);
      return size * count;
    }
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty()) {
      if (request->status_ >= 200 || request->status_ < 100) request->headersDone_ = true;
      return size * count;
    }
    std::size_t colon = trimmed.find(':');
    if (colon != std::string_view::npos) {
      request->response_.emplace_back(std::string(TrimBlanks(trimmed.substr(0, colon))),
                                      std::string(TrimBlanks(trimmed.substr(colon + 1))));
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    if (request->discard_) return size * count;
    // Past the body limit nobody reads on: end the transfer.
    if (request->pending_.size() - request->pendingStart_ > kMaxResponseBody) return 0;
    request->pending_.append(data, size * count);
    return size * count;
  }

  SessionSettings settings_;
  Target target_;
  std::string verb_;
  std::string version_;
  std::uint32_t flags_;
  HeaderList headers_;
  std::string body_;
  bool sent_ = false;

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* list_ = nullptr;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  bool headersDone_ = false;
  bool haveResponse_ = false;
  bool discard_ = false;
  int status_ = 0;
  std::string statusLine_;
  std::vector<std::pair<std::string, std::string>> response_;
  std::string pending_;
  std::size_t pendingStart_ = 0;
};

class CurlConnection : public InternetConnection {
 public:
  CurlConnection(SessionSettings settings, std::string host, int port)
      : settings_(std::move(settings)), host_(std::move(host)), port_(port) {}

  std::unique_ptr<InternetRequest> OpenRequest(std::string_view verb, std::string_view path, std::string_view version,
                                               std::uint32_t flags) override {
    Target target;
    target.secure = (flags & kInternetFlagSecure) != 0;
    target.host = Lower(host_);
    target.port = port_;
    target.path = CanonicalPath(path.empty() ? "/" : path);
    return std::make_unique<CurlRequest>(settings_, target, verb.empty() ? "GET" : std::string(verb),
                                         version.empty() ? "HTTP/1.1" : std::string(version), flags);
  }

 private:
  SessionSettings settings_;
  std::string host_;
  int port_;
};

class CurlSession : public InternetSession {
 public:
  explicit CurlSession(SessionSettings settings) : settings_(std::move(settings)) {}

  std::unique_ptr<InternetConnection> Connect(std::string_view host, int port, const std::optional<Text>& userName,
                                              const std::optional<Text>& password) override {
    if (host.empty() || port <= 0 || port > 65535 || host.find_first_of(" /\\\t\r\n") != std::string_view::npos) {
      return nullptr;
    }
    SessionSettings settings = settings_;
    settings.hasUser = userName.has_value() && !userName->empty();
    if (userName) settings.userName = *userName;
    if (password) settings.password = *password;
    return std::make_unique<CurlConnection>(std::move(settings), std::string(host), port);
  }

  std::unique_ptr<InternetRequest> OpenUrl(std::string_view address, std::uint32_t flags) override {
    std::string_view scheme = address.substr(0, address.find(':'));
    if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) return nullptr;
    Target target;
    if (!Resolve(std::nullopt, std::string(address), &target)) return nullptr;
    if (target.secure) flags |= kInternetFlagSecure;
    auto connection = Connect(target.host, target.port, std::nullopt, std::nullopt);
    if (!connection) return nullptr;
    auto request = connection->OpenRequest("GET", target.path, "HTTP/1.1", flags);
    if (!request || !request->Send({}, nullptr, 0)) return nullptr;
    return request;
  }

 private:
  SessionSettings settings_;
};

}  // namespace

std::unique_ptr<InternetSession> OpenInternetSession(std::string_view agent, InternetAccess access,
                                                     const std::optional<Text>& proxyName,
                                                     const std::optional<Text>& /*proxyBypass*/) {
  GlobalInit();
  SessionSettings settings;
  settings.agent = std::string(agent);
  settings.access = access;
  if (access == InternetAccess::kProxy) {
    if (!proxyName || proxyName->empty()) return nullptr;
    settings.proxyName = *proxyName;
  } else if (access != InternetAccess::kDirect && access != InternetAccess::kPreconfig) {
    return nullptr;
  }
  return std::make_unique<CurlSession>(std::move(settings));
}

bool InternetConnectedState() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK)) {
      connected = true;
    }
  }
  freeifaddrs(list);
  return connected;
}

void TrustExtraCertificateAuthorities(std::string_view pemPath) {
  std::lock_guard<std::mutex> lock(extraAuthorityMutex);
  extraAuthorityFile = std::string(pemPath);
}
