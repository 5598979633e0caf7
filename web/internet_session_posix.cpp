// The Internet session over libcurl, sending and answering as WinINet does.
//
// libcurl is used for one request/response exchange at a time; what WinINet
// does around that is done here: the header block is composed in WinINet's
// order (Host, Content-Length, User-Agent, the caller's lines, Cookie) and curl
// adds none of its own, redirects are followed here, cookies live in a
// process-wide jar of our own, and the response headers are rebuilt in
// WinINet's raw form. Time limits, the deadline and the redirect bound come
// from web/request_settings.h.
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/cookie_jar.h"
#include "web/internet_session.h"
#include "web/proxy_list.h"
#include "web/request_headers.h"
#include "web/request_settings.h"
#include "web/url_split.h"

namespace plimsar {

namespace {

// How far the received body may run ahead of the caller's reads before the
// transfer waits.
constexpr std::size_t kPendingLimit = 1024 * 1024;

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

// The process-wide cookie jar (WinINet's is per user; one process is enough
// here).
CookieJar& Jar() {
  static CookieJar jar;
  return jar;
}

std::time_t ReadHttpDate(const char* date) { return curl_getdate(date, nullptr); }

// Where one exchange goes.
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
  UrlParts Parts() const {
    UrlParts parts;
    parts.secure = secure;
    parts.host = host;
    parts.port = port;
    parts.path = path;
    return parts;
  }
  static Target Of(const UrlParts& parts) {
    Target target;
    target.secure = parts.secure;
    target.host = LowerCase(parts.host);
    target.port = parts.port;
    target.path = CanonicalObjectName(parts.path);
    return target;
  }
};

struct SessionSettings {
  std::string agent;
  InternetAccess access = InternetAccess::kDirect;
  std::string proxyName;  // WinINet's list form: "host:port" or "http=host:port ..."
  std::string userName;
  std::string password;
  bool hasUser = false;
};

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
    if (!body_.empty() || verb_ != "GET") AddHeaderIfNew(headers_, "Content-Length", std::to_string(body_.size()));
    if (!settings_.agent.empty()) AddHeaderIfNew(headers_, "User-Agent", settings_.agent);
    AddCallerHeaderLines(headers_, headers);
    clock_ = RequestClock();
    multi_ = curl_multi_init();
    if (!multi_) return false;
    bool triedAuthorization = false;
    for (int hop = 0;; ++hop) {
      if (!(flags_ & kInternetFlagNoCookies)) {
        std::string cookies = Jar().For(target_.host, target_.path, target_.secure, std::time(nullptr));
        if (!cookies.empty()) ReplaceHeader(headers_, "Cookie", cookies);
      }
      if (!Exchange()) return false;
      if (!(flags_ & kInternetFlagNoCookies)) {
        for (const auto& [name, value] : response_) {
          if (EqualsIgnoringCase(name, "Set-Cookie")) {
            Jar().Take(value, target_.host, target_.path, std::time(nullptr), ReadHttpDate);
          }
        }
      }
      if (status_ == 401 && settings_.hasUser && !triedAuthorization && IsBasicChallenge()) {
        triedAuthorization = true;
        DrainBody();
        ReplaceHeader(headers_, "Authorization", BasicAuthorization(settings_.userName, settings_.password));
        continue;
      }
      std::string location = ResponseHeader("Location");
      bool redirect = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
      if (!redirect || location.empty() || (flags_ & kInternetFlagNoAutoRedirect)) return true;
      std::optional<UrlParts> resolved = ResolveLocation(target_.Parts(), location);
      if (!resolved) return true;
      Target next = Target::Of(*resolved);
      // Plain to secure only when the flags allow it; secure to plain never.
      if (target_.secure && !next.secure && !(flags_ & kInternetFlagIgnoreRedirectToHttp)) return Fail();
      if (!target_.secure && next.secure && !(flags_ & kInternetFlagIgnoreRedirectToHttps)) return Fail();
      if (hop >= kMaxRedirects) return Fail();
      DrainBody();
      if (verb_ != "GET" && verb_ != "HEAD" && status_ != 307 && status_ != 308) {
        verb_ = "GET";
        body_.clear();
        std::ptrdiff_t at = HeaderIndex(headers_, "Content-Length");
        if (at >= 0) headers_.erase(headers_.begin() + at);
      }
      // As WinINet does: the Host line is written anew (so it moves to the end)
      // and a request that goes on as a GET loses its Content-Type.
      target_ = next;
      ReplaceHeader(headers_, "Host", target_.HostHeader());
      if (verb_ == "GET") ReplaceHeader(headers_, "Content-Type", "");
      if (!(flags_ & kInternetFlagNoCookies)) ReplaceHeader(headers_, "Cookie", "");
    }
  }

  bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) override {
    *read = 0;
    if (!haveResponse_ || timedOut_) return false;
    while (pending_.size() == pendingStart_ && !done_) Pump();
    if (timedOut_) return false;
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

  bool TimedOut() const override { return timedOut_; }

 private:
  bool Fail() {
    EndTransfer();
    haveResponse_ = false;
    return false;
  }

  bool IsBasicChallenge() const {
    for (const auto& [name, value] : response_) {
      if (EqualsIgnoringCase(name, "WWW-Authenticate") && LowerCase(value).rfind("basic", 0) == 0) return true;
    }
    return false;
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
    // What waits unread goes first, so a paused transfer goes on.
    pending_.clear();
    pendingStart_ = 0;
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
    paused_ = false;

    std::string proxy;
    if (settings_.access == InternetAccess::kProxy) proxy = ProxyForScheme(settings_.proxyName, target_.secure);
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
      if (HeaderIndex(headers_, own) < 0) list_ = curl_slist_append(list_, (std::string(own) + ":").c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list_);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // The connect limit in milliseconds; "no byte received
    // for the receive limit" as a speed below one byte per second over it.
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(clock_.Within(kConnectTimeLimit).count()));
    // curl's own whole-transfer limit only backs up the deadline, which Pump
    // enforces a little before it.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(clock_.Remaining().count()) + 1000L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kReceiveTimeLimit).count()));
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

  // One round of the transfer; past the deadline it ends the transfer instead.
  void Pump() {
    if (clock_.Expired()) {
      timedOut_ = true;
      done_ = true;
      result_ = CURLE_OPERATION_TIMEDOUT;
      return;
    }
    if (paused_ && pending_.size() - pendingStart_ < kPendingLimit) {
      // The caller read on: the held piece is delivered again, now or at the
      // next perform.
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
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
    if (!done_ && !HaveWhatCallerWaitsFor()) {
      int wait = static_cast<int>(clock_.Within(std::chrono::milliseconds(1000)).count());
      curl_multi_poll(multi_, nullptr, 0, wait, nullptr);
    }
  }

  bool HaveWhatCallerWaitsFor() const { return haveResponse_ ? pending_.size() > pendingStart_ : headersDone_; }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      request->response_.clear();
      request->statusLine_ = std::string(TrimHeaderBlanks(line));
      std::size_t sp = request->statusLine_.find(' ');
      request->status_ = sp == std::string::npos ? 0 : std::atoi(request->statusLine_.c_str() + sp + 1);
      return size * count;
    }
    std::string_view trimmed = TrimHeaderBlanks(line);
    if (trimmed.empty()) {
      if (request->status_ >= 200 || request->status_ < 100) request->headersDone_ = true;
      return size * count;
    }
    std::size_t colon = trimmed.find(':');
    if (colon != std::string_view::npos) {
      request->response_.emplace_back(std::string(TrimHeaderBlanks(trimmed.substr(0, colon))),
                                      std::string(TrimHeaderBlanks(trimmed.substr(colon + 1))));
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    if (request->discard_) return size * count;
    // Past the body limit nobody reads on: end the transfer.
    if (request->pending_.size() - request->pendingStart_ > kMaxResponseBody) return 0;
    // A fast sender waits while the caller has not read what came: the
    // transfer's own buffer is at most kPendingLimit ahead of the caller.
    if (request->pending_.size() - request->pendingStart_ >= kPendingLimit) {
      request->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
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
  bool paused_ = false;  // the transfer waits until the caller reads
  RequestClock clock_;
  bool timedOut_ = false;
};

class CurlConnection : public InternetConnection {
 public:
  CurlConnection(SessionSettings settings, std::string host, int port)
      : settings_(std::move(settings)), host_(std::move(host)), port_(port) {}

  std::unique_ptr<InternetRequest> OpenRequest(std::string_view verb, std::string_view path, std::string_view version,
                                               std::uint32_t flags) override {
    Target target;
    target.secure = (flags & kInternetFlagSecure) != 0;
    target.host = LowerCase(host_);
    target.port = port_;
    target.path = CanonicalObjectName(path.empty() ? "/" : path);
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
    std::optional<UrlParts> parts = SplitUrl(address.substr(0, address.find('#')));
    if (!parts) return nullptr;
    Target target = Target::Of(*parts);
    if (target.secure) flags |= kInternetFlagSecure;
    auto connection = Connect(target.host, target.port, std::nullopt, std::nullopt);
    if (!connection) return nullptr;
    auto request = connection->OpenRequest("GET", target.path, kConnectivityProbe.version, flags);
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

}  // namespace plimsar
