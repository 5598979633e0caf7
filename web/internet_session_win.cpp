// The Internet session as WinINet itself: every call is the WinINet call of the
// same name (wide forms), texts converted with code page 936.
//
// Two things WinINet does not bound are bounded here, as web/request_settings.h
// says: redirects are followed here (each request is opened with
// INTERNET_FLAG_NO_AUTO_REDIRECT, and the next hop is a request of our own,
// composed as WinINet composes it), and the deadline is kept by running the
// session asynchronously (INTERNET_FLAG_ASYNC): a send or read that WinINet
// leaves pending is waited for only as long as the deadline allows. A blocking
// call would not do: a server that drips its headers or body a little at a
// time never trips a receive limit, and under Wine closing the handle from
// another thread does not wake a blocked call. Closing a handle whose operation
// is still pending returns at once; the operation ends later on WinINet's own
// thread.
//
// A request whose body was cut short is not closed. Wine's WinINet, closing a
// request handle (InternetCloseHandle, and also the close of its connection or
// session, which closes it as a child), first reads and discards the rest of
// the body the response declared, so that the connection can be kept alive:
// it reads without waiting, so against a slow server it stops at once, but
// against a server that streams a huge declared length (or endless chunks) at
// full speed it goes on until the server stops. Neither a request for no
// keep-alive, nor INTERNET_FLAG_NO_CACHE_WRITE, nor closing the connection
// first avoids that read. Such a request's handles (request, connection and
// session) are therefore left open for the rest of the run: the server's
// stream stops when the socket's buffers fill, at the cost of one idle socket
// and three handles per such request.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/codepage.h"
#include "web/internet_session.h"
#include "web/request_settings.h"
#include "web/url_split.h"

namespace plimsar {

namespace {

std::wstring Wide(std::string_view text) {
  std::u16string units = ToUtf16(CodePage::kGbk, text);
  return std::wstring(units.begin(), units.end());
}

Text Narrow(const wchar_t* units, std::size_t count) {
  return FromUtf16(CodePage::kGbk, std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

// A request's body left unread past this many bytes is not closed (see the
// top of this file); closing it reads at most this much.
constexpr std::uint64_t kCloseReadsAtMost = 64 * 1024;

// Closes a WinINet handle when it goes.
class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() { Reset(nullptr); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  void Reset(HINTERNET h) {
    if (h_) InternetCloseHandle(h_);
    h_ = h;
  }
  // Lets go of the handle without closing it.
  void LeaveOpen() { h_ = nullptr; }

 private:
  HINTERNET h_;
};

void SetTimeLimit(HINTERNET h, DWORD option, std::chrono::milliseconds limit) {
  DWORD ms = static_cast<DWORD>(limit.count());
  InternetSetOptionW(h, option, &ms, sizeof ms);
}

// What one request handle shares with WinINet's status callback (the handle's
// context). A pending operation may finish after the request stopped waiting
// for it and closed the handle, so everything such an operation writes lives
// here, and the callback frees it when WinINet reports the handle closing
// (the last notification a handle gets). A handle whose pending operation
// never ends keeps its context until the process ends.
struct AsyncCall {
  AsyncCall() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~AsyncCall() {
    if (done) CloseHandle(done);
  }
  AsyncCall(const AsyncCall&) = delete;
  AsyncCall& operator=(const AsyncCall&) = delete;

  HANDLE done;                       // set when the pending operation completed
  std::atomic<DWORD_PTR> result{0};  // INTERNET_ASYNC_RESULT of the completion
  std::atomic<DWORD> error{0};
  std::wstring headers;              // the header block being sent
  std::vector<std::uint8_t> body;    // the body being sent
  std::vector<std::uint8_t> buffer;  // bytes being read
  DWORD count = 0;                   // bytes read, or bytes available
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  AsyncCall* call = reinterpret_cast<AsyncCall*>(context);
  if (!call) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const INTERNET_ASYNC_RESULT* r = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    call->result = r ? r->dwResult : 0;
    call->error = r ? r->dwError : ERROR_INTERNET_INTERNAL_ERROR;
    SetEvent(call->done);
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    delete call;
  }
}

// HttpOpenRequest with a fresh context; nothing when it fails.
HINTERNET OpenRequestHandle(HINTERNET connection, const std::wstring& verb, const std::wstring& path,
                            const std::wstring& version, DWORD flags, AsyncCall** call) {
  auto context = std::make_unique<AsyncCall>();
  if (!context->done) return nullptr;
  HINTERNET h = HttpOpenRequestW(connection, verb.c_str(), path.c_str(), version.c_str(), nullptr, nullptr, flags,
                                 reinterpret_cast<DWORD_PTR>(context.get()));
  if (!h) return nullptr;
  *call = context.release();
  return h;
}

// The outcome of an operation started on an asynchronous handle.
enum class Outcome { kDone, kFailed, kTimedOut };

// `started` is what the WinINet call returned: done at once, failed, or left
// pending, in which case it is waited for until the deadline.
Outcome Finish(BOOL started, AsyncCall* call, const RequestClock& clock) {
  if (started) return Outcome::kDone;
  if (GetLastError() != ERROR_IO_PENDING) return Outcome::kFailed;
  DWORD wait = static_cast<DWORD>(clock.Remaining().count());
  if (WaitForSingleObject(call->done, wait) != WAIT_OBJECT_0) return Outcome::kTimedOut;
  return call->result != 0 ? Outcome::kDone : Outcome::kFailed;
}

// Set when a handle's children must not be closed either: a request left
// open keeps its connection and session open.
struct KeepOpen {
  std::atomic<bool> set{false};
};

// The settings a request needs from its session and connection.
struct Origin {
  HINTERNET session = nullptr;  // not owned
  Text agent;
  std::string host;
  int port = 0;
  std::shared_ptr<KeepOpen> sessionKept;     // the session's
  std::shared_ptr<KeepOpen> connectionKept;  // the connection's
};

class WinRequest : public InternetRequest {
 public:
  // `h` was opened with `flags` plus INTERNET_FLAG_NO_AUTO_REDIRECT and
  // `call` as its context; `connection` is its connection handle (owned by
  // the caller).
  WinRequest(HINTERNET h, AsyncCall* call, HINTERNET connection, Origin origin, std::string verb, std::string path,
             std::string version, std::uint32_t flags)
      : handle_(h),
        call_(call),
        connection_(connection),
        origin_(std::move(origin)),
        verb_(std::move(verb)),
        version_(std::move(version)),
        flags_(flags) {
    here_.secure = (flags & kInternetFlagSecure) != 0;
    here_.host = origin_.host;
    here_.port = origin_.port;
    here_.path = std::move(path);
  }

  ~WinRequest() override {
    CloseOrLeaveOpen();
    if (leftOpen_) ownConnection_.LeaveOpen();
  }

  bool Send(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) override {
    clock_ = RequestClock();
    SetTimeLimits(handle_.get());
    bool ok = SendNow(Wide(headers), body, bodyLength);
    if (ok && !(flags_ & kInternetFlagNoAutoRedirect)) ok = FollowRedirects(headers, body, bodyLength);
    if (!ok) {
      failed_ = true;
      timedOut_ = timedOut_ || clock_.Expired();
      // A send still pending goes on without us; no query may see its state.
      if (timedOut_) handle_.Reset(nullptr);
    }
    return ok;
  }

  bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) override {
    *read = 0;
    if (failed_) return false;
    if (clock_.Expired()) return TimeOut();
    // What has arrived; when nothing has, wait for some and ask again.
    DWORD available = 0;
    for (;;) {
      ResetEvent(call_->done);
      call_->count = 0;
      BOOL now = InternetQueryDataAvailable(handle_.get(), &call_->count, 0, 0);
      if (now) {
        available = call_->count;
        break;
      }
      Outcome outcome = Finish(now, call_, clock_);
      if (outcome == Outcome::kTimedOut || clock_.Expired()) return TimeOut();
      if (outcome == Outcome::kFailed) return false;
    }
    if (available == 0) {
      bodyEnded_ = true;
      return true;
    }
    // Only what has arrived is asked for: InternetReadFile waits for its
    // whole buffer.
    ResetEvent(call_->done);
    call_->count = 0;
    call_->buffer.resize(std::min<std::size_t>(size, available));
    Outcome outcome = Finish(
        InternetReadFile(handle_.get(), call_->buffer.data(), static_cast<DWORD>(call_->buffer.size()), &call_->count),
        call_, clock_);
    if (outcome == Outcome::kTimedOut) return TimeOut();
    if (outcome == Outcome::kFailed) return false;
    std::size_t got = std::min<std::size_t>(call_->count, call_->buffer.size());
    std::copy_n(call_->buffer.data(), got, buffer);
    *read = got;
    bodyRead_ += got;
    if (got == 0) bodyEnded_ = true;
    return true;
  }

  // Wine answers even when no response came, with an empty block: that is
  // "no headers", as WinINet on Windows reports it.
  std::optional<Text> RawHeaders() override {
    std::optional<Text> raw = Query(handle_.get(), HTTP_QUERY_RAW_HEADERS_CRLF);
    if (raw && raw->rfind("HTTP/", 0) != 0) return std::nullopt;
    if (redirectFailed_) return std::nullopt;
    return raw;
  }

  std::optional<Text> ContentLength() override {
    if (redirectFailed_) return std::nullopt;
    return Query(handle_.get(), HTTP_QUERY_CONTENT_LENGTH);
  }

  bool TimedOut() const override { return timedOut_; }

 private:
  static std::optional<Text> Query(HINTERNET h, DWORD level) {
    if (!h) return std::nullopt;
    DWORD bytes = 0;
    HttpQueryInfoW(h, level, nullptr, &bytes, nullptr);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(h, level, buffer.data(), &bytes, nullptr)) return std::nullopt;
    return Narrow(buffer.data(), bytes / sizeof(wchar_t));
  }

  // Whether closing the request handle in hand would make WinINet read a
  // long rest of its body: a response is in, the body was not read to its
  // end, and more than kCloseReadsAtMost of it is declared or it comes in
  // chunks (whose end nobody knows).
  bool CloseWouldRead() {
    if (!handle_.get() || bodyEnded_ || verb_ == "HEAD" || !RawHeaders()) return false;
    if (std::optional<Text> encoding = Query(handle_.get(), HTTP_QUERY_TRANSFER_ENCODING)) {
      if (LowerCase(*encoding).find("chunked") != std::string::npos) return true;
    }
    std::optional<Text> declared = ContentLength();
    if (!declared) return false;  // read until the server closes: no rest is read
    std::uint64_t length = 0;
    for (char c : *declared) {
      if (c < '0' || c > '9') break;
      length = length > (UINT64_MAX - 9) / 10 ? UINT64_MAX : length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return length > bodyRead_ && length - bodyRead_ > kCloseReadsAtMost;
  }

  // Closes the request handle in hand, or leaves it (with its connection and
  // session) open when closing it would read the rest of a long body.
  void CloseOrLeaveOpen() {
    if (CloseWouldRead()) {
      handle_.LeaveOpen();
      leftOpen_ = true;
      if (origin_.connectionKept) origin_.connectionKept->set = true;
      if (origin_.sessionKept) origin_.sessionKept->set = true;
    }
    handle_.Reset(nullptr);
  }

  // `limit`, or just past the deadline when that comes first, so that a call
  // that waits out its limit finds the deadline passed.
  std::chrono::milliseconds CallLimit(std::chrono::milliseconds limit) const {
    std::chrono::milliseconds left = clock_.Remaining();
    return limit < left ? limit : left + std::chrono::milliseconds(50);
  }

  void SetTimeLimits(HINTERNET h) const {
    SetTimeLimit(h, INTERNET_OPTION_CONNECT_TIMEOUT, CallLimit(kConnectTimeLimit));
    SetTimeLimit(h, INTERNET_OPTION_SEND_TIMEOUT, CallLimit(kReceiveTimeLimit));
    SetTimeLimit(h, INTERNET_OPTION_RECEIVE_TIMEOUT, CallLimit(kReceiveTimeLimit));
  }

  // Sends on the request handle in hand and waits for the response headers,
  // no longer than the deadline allows. The headers and the body are copied
  // for WinINet: a send given up on may still read them.
  bool SendNow(std::wstring headers, const std::uint8_t* body, std::size_t bodyLength) {
    call_->headers = std::move(headers);
    if (body && bodyLength) {
      call_->body.assign(body, body + bodyLength);
    } else {
      call_->body.clear();
    }
    ResetEvent(call_->done);
    const std::wstring& sent = call_->headers;
    BOOL now = HttpSendRequestW(handle_.get(), sent.empty() ? nullptr : sent.c_str(), static_cast<DWORD>(sent.size()),
                                call_->body.empty() ? nullptr : call_->body.data(),
                                static_cast<DWORD>(call_->body.size()));
    Outcome outcome = Finish(now, call_, clock_);
    if (outcome == Outcome::kTimedOut) timedOut_ = true;
    return outcome == Outcome::kDone;
  }

  // Ends the request at its deadline. The response headers stay for the
  // queries; a read still pending ends on its own, into call_'s buffer.
  bool TimeOut() {
    timedOut_ = failed_ = true;
    return false;
  }

  bool RedirectFailed() {
    redirectFailed_ = true;
    return false;
  }

  // Follows the redirects of the response in hand, as WinINet would: the
  // caller's lines go out again with the agent first and the Host line
  // written anew at the end; a request that goes on as a GET loses its body
  // and Content-Type. False when a hop fails, the redirects run past
  // kMaxRedirects or the deadline passes.
  bool FollowRedirects(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) {
    for (int hop = 0;; ++hop) {
      DWORD status = 0;
      DWORD size = sizeof status;
      if (!HttpQueryInfoW(handle_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        return true;
      }
      bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
      std::optional<Text> location = redirect ? Query(handle_.get(), HTTP_QUERY_LOCATION) : std::nullopt;
      if (!location || location->empty()) return true;
      std::optional<UrlParts> next = ResolveLocation(here_, *location);
      if (!next) return true;
      // Plain to secure only when the flags allow it; secure to plain never.
      if (here_.secure && !next->secure && !(flags_ & kInternetFlagIgnoreRedirectToHttp)) return RedirectFailed();
      if (!here_.secure && next->secure && !(flags_ & kInternetFlagIgnoreRedirectToHttps)) return RedirectFailed();
      if (hop >= kMaxRedirects || clock_.Expired()) return RedirectFailed();
      if (verb_ != "GET" && verb_ != "HEAD" && status != 307 && status != 308) {
        verb_ = "GET";
        body = nullptr;
        bodyLength = 0;
      }
      if (next->host != here_.host || next->port != here_.port) {
        std::wstring host = Wide(next->host);
        HINTERNET c = InternetConnectW(origin_.session, host.c_str(), static_cast<INTERNET_PORT>(next->port),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (!c) return RedirectFailed();
        // A request left open on the previous own connection keeps it open.
        if (leftOpen_) ownConnection_.LeaveOpen();
        ownConnection_.Reset(c);
        connection_ = c;
      }
      std::uint32_t flags = (flags_ & ~kInternetFlagSecure) | kInternetFlagNoAutoRedirect |
                            (next->secure ? kInternetFlagSecure : 0);
      std::wstring verb = Wide(verb_);
      std::wstring path = Wide(next->path.empty() ? "/" : next->path);
      std::wstring version = Wide(version_);
      AsyncCall* call = nullptr;
      HINTERNET h = OpenRequestHandle(connection_, verb, path, version, flags, &call);
      if (!h) return RedirectFailed();
      // The redirect's own body is not read; a long one is not closed either.
      CloseOrLeaveOpen();
      handle_.Reset(h);
      call_ = call;
      bodyRead_ = 0;
      here_ = *next;
      std::wstring agent = Wide("User-Agent: " + origin_.agent);
      HttpAddRequestHeadersW(h, agent.c_str(), static_cast<DWORD>(agent.size()), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
      std::wstring lines = Wide(HopHeaders(headers));
      if (!lines.empty()) {
        HttpAddRequestHeadersW(h, lines.c_str(), static_cast<DWORD>(lines.size()),
                               HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
      }
      bool defaultPort = next->secure ? next->port == 443 : next->port == 80;
      std::wstring hostLine =
          Wide("Host: " + next->host + (defaultPort ? std::string() : ":" + std::to_string(next->port)));
      HttpAddRequestHeadersW(h, hostLine.c_str(), static_cast<DWORD>(hostLine.size()),
                             HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
      SetTimeLimits(h);
      if (!SendNow(std::wstring(), body, bodyLength)) return RedirectFailed();
    }
  }

  // The caller's lines for the next hop: a GET goes without Content-Type.
  std::string HopHeaders(std::string_view headers) const {
    std::string out;
    std::size_t start = 0;
    while (start < headers.size()) {
      std::size_t end = headers.find("\r\n", start);
      if (end == std::string_view::npos) end = headers.size();
      std::string_view line = headers.substr(start, end - start);
      start = end + 2;
      std::string name = LowerCase(line.substr(0, line.find(':')));
      if (line.empty() || name == "content-length" || (verb_ == "GET" && name == "content-type")) continue;
      out += std::string(line) + "\r\n";
    }
    return out;
  }

  Handle handle_;
  AsyncCall* call_;  // handle_'s context, owned by WinINet's callback
  HINTERNET connection_;
  Handle ownConnection_;
  Origin origin_;
  UrlParts here_;
  std::string verb_;
  std::string version_;
  std::uint32_t flags_;
  RequestClock clock_;
  bool failed_ = false;
  bool redirectFailed_ = false;
  bool timedOut_ = false;
  std::uint64_t bodyRead_ = 0;  // body bytes handed out for the handle in hand
  bool bodyEnded_ = false;      // its body was read to its end
  bool leftOpen_ = false;       // a request handle of this request was left open
};

class WinConnection : public InternetConnection {
 public:
  WinConnection(HINTERNET h, Origin origin) : handle_(h), origin_(std::move(origin)) {
    origin_.connectionKept = std::make_shared<KeepOpen>();
  }
  ~WinConnection() override {
    if (origin_.connectionKept->set) handle_.LeaveOpen();
  }

  std::unique_ptr<InternetRequest> OpenRequest(std::string_view verb, std::string_view path, std::string_view version,
                                               std::uint32_t flags) override {
    std::wstring v = Wide(verb);
    std::wstring p = Wide(path);
    std::wstring ver = Wide(version);
    AsyncCall* call = nullptr;
    HINTERNET h = OpenRequestHandle(handle_.get(), v, p, ver, flags | kInternetFlagNoAutoRedirect, &call);
    if (!h) return nullptr;
    return std::make_unique<WinRequest>(h, call, handle_.get(), origin_, verb.empty() ? "GET" : std::string(verb),
                                        std::string(path), version.empty() ? "HTTP/1.1" : std::string(version),
                                        flags);
  }

 private:
  Handle handle_;
  Origin origin_;
};

// A request made by OpenUrl, with the connection it came from.
class WinUrlRequest : public InternetRequest {
 public:
  WinUrlRequest(std::unique_ptr<InternetConnection> connection, std::unique_ptr<InternetRequest> request)
      : connection_(std::move(connection)), request_(std::move(request)) {}
  ~WinUrlRequest() override { request_.reset(); }

  bool Send(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) override {
    return request_->Send(headers, body, bodyLength);
  }
  bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) override {
    return request_->Read(buffer, size, read);
  }
  std::optional<Text> RawHeaders() override { return request_->RawHeaders(); }
  std::optional<Text> ContentLength() override { return request_->ContentLength(); }
  bool TimedOut() const override { return request_->TimedOut(); }

 private:
  std::unique_ptr<InternetConnection> connection_;
  std::unique_ptr<InternetRequest> request_;
};

class WinSession : public InternetSession {
 public:
  WinSession(HINTERNET h, Text agent) : handle_(h), agent_(std::move(agent)) {}
  ~WinSession() override {
    if (kept_->set) handle_.LeaveOpen();
  }

  std::unique_ptr<InternetConnection> Connect(std::string_view host, int port, const std::optional<Text>& userName,
                                              const std::optional<Text>& password) override {
    std::wstring h = Wide(host);
    std::wstring user = userName ? Wide(*userName) : std::wstring();
    std::wstring pass = password ? Wide(*password) : std::wstring();
    HINTERNET c = InternetConnectW(handle_.get(), h.c_str(), static_cast<INTERNET_PORT>(port),
                                   userName ? user.c_str() : nullptr, password ? pass.c_str() : nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    if (!c) return nullptr;
    return std::make_unique<WinConnection>(c, Origin{handle_.get(), agent_, std::string(host), port, kept_, nullptr});
  }

  // InternetOpenUrl's work, made of the calls above so that its redirects and
  // its deadline are kept like every other request's.
  std::unique_ptr<InternetRequest> OpenUrl(std::string_view address, std::uint32_t flags) override {
    std::optional<UrlParts> parts = SplitUrl(address.substr(0, address.find('#')));
    if (!parts) return nullptr;
    if (parts->secure) flags |= kInternetFlagSecure;
    std::unique_ptr<InternetConnection> connection = Connect(parts->host, parts->port, std::nullopt, std::nullopt);
    if (!connection) return nullptr;
    std::unique_ptr<InternetRequest> request =
        connection->OpenRequest("GET", parts->path.empty() ? "/" : parts->path, kConnectivityProbe.version, flags);
    if (!request || !request->Send({}, nullptr, 0)) return nullptr;
    return std::make_unique<WinUrlRequest>(std::move(connection), std::move(request));
  }

 private:
  Handle handle_;
  Text agent_;
  std::shared_ptr<KeepOpen> kept_ = std::make_shared<KeepOpen>();  // set when a request was left open
};

}  // namespace

std::unique_ptr<InternetSession> OpenInternetSession(std::string_view agent, InternetAccess access,
                                                     const std::optional<Text>& proxyName,
                                                     const std::optional<Text>& proxyBypass) {
  std::wstring a = Wide(agent);
  std::wstring proxy = proxyName ? Wide(*proxyName) : std::wstring();
  std::wstring bypass = proxyBypass ? Wide(*proxyBypass) : std::wstring();
  HINTERNET h = InternetOpenW(a.c_str(), static_cast<DWORD>(access), proxyName ? proxy.c_str() : nullptr,
                              proxyBypass ? bypass.c_str() : nullptr, INTERNET_FLAG_ASYNC);
  if (!h) return nullptr;
  if (InternetSetStatusCallbackW(h, OnStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
    InternetCloseHandle(h);
    return nullptr;
  }
  // The limits every handle of the session starts with; each request narrows
  // them to its deadline.
  SetTimeLimit(h, INTERNET_OPTION_CONNECT_TIMEOUT, kConnectTimeLimit);
  SetTimeLimit(h, INTERNET_OPTION_SEND_TIMEOUT, kReceiveTimeLimit);
  SetTimeLimit(h, INTERNET_OPTION_RECEIVE_TIMEOUT, kReceiveTimeLimit);
  return std::make_unique<WinSession>(h, Text(agent));
}

bool InternetConnectedState() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

void TrustExtraCertificateAuthorities(std::string_view) {}

}  // namespace plimsar
