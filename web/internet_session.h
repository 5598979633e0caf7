// A small Internet session interface shaped like the WinINet calls the program
// makes. With WinINet (internet_session_win.cpp) every call is the WinINet call
// of the same name, texts crossing as code page 936; elsewhere
// (internet_session_posix.cpp) libcurl does the work, sending the request line
// and header block exactly as built here and answering the queries in WinINet's
// form.
//
// Handles close when their objects are destroyed. A connection or request must
// not outlive the session it came from.
//
// Both sessions bound every request by web/request_settings.h: its connect and
// receive time limits, its deadline (from the send to the last byte; past it
// every call fails and TimedOut() says so) and its number of redirects.
#ifndef PLIMSAR_WEB_INTERNET_SESSION_H_
#define PLIMSAR_WEB_INTERNET_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// Access types of OpenInternetSession (INTERNET_OPEN_TYPE_*).
enum class InternetAccess : std::uint32_t {
  kPreconfig = 0,
  kDirect = 1,
  kProxy = 3,
};

// Request flags (INTERNET_FLAG_*), combined by bitwise or.
inline constexpr std::uint32_t kInternetFlagReload = 0x80000000;
inline constexpr std::uint32_t kInternetFlagNoCacheWrite = 0x04000000;
inline constexpr std::uint32_t kInternetFlagSecure = 0x00800000;
inline constexpr std::uint32_t kInternetFlagNoAutoRedirect = 0x00200000;
inline constexpr std::uint32_t kInternetFlagNoCookies = 0x00080000;
inline constexpr std::uint32_t kInternetFlagIgnoreRedirectToHttp = 0x00008000;
inline constexpr std::uint32_t kInternetFlagIgnoreRedirectToHttps = 0x00004000;
inline constexpr std::uint32_t kInternetFlagNeedFile = 0x00000010;

// An HTTP request handle (HttpOpenRequest / InternetOpenUrl).
class InternetRequest {
 public:
  virtual ~InternetRequest() = default;

  // HttpSendRequest: sends the request line, `headers` (lines separated by
  // "\r\n"; a trailing line break is allowed) and `body`, then receives the
  // final response's headers, following redirects as the flags allow (at most
  // kMaxRedirects). False when no response came, when the redirects run out
  // and when the deadline passed. Starts the request's deadline.
  virtual bool Send(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) = 0;

  // InternetReadFile: up to `size` body bytes into `buffer`, returning once
  // some have arrived; *read = 0 at the end of the body. False on a failed
  // read and once the deadline has passed.
  virtual bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) = 0;

  // HttpQueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF): the final response's status
  // line and header lines, each ending in "\r\n", then an empty line; nothing
  // when there is no response.
  virtual std::optional<Text> RawHeaders() = 0;

  // HttpQueryInfo(HTTP_QUERY_CONTENT_LENGTH): the Content-Length value as sent;
  // nothing when the response has none.
  virtual std::optional<Text> ContentLength() = 0;

  // Whether the request's deadline ended it.
  virtual bool TimedOut() const = 0;
};

// A connection handle (InternetConnect with INTERNET_SERVICE_HTTP).
class InternetConnection {
 public:
  virtual ~InternetConnection() = default;

  // HttpOpenRequest with no referrer and no accept types: `verb`, object name
  // `path`, protocol `version` ("HTTP/1.1"), `flags` kInternetFlag*. Nothing
  // when the handle cannot be made.
  virtual std::unique_ptr<InternetRequest> OpenRequest(std::string_view verb, std::string_view path,
                                                       std::string_view version, std::uint32_t flags) = 0;
};

// An Internet handle (InternetOpen).
class InternetSession {
 public:
  virtual ~InternetSession() = default;

  // InternetConnect to `host` (no port in it) and `port` as an HTTP service;
  // user name and password nothing for none. Nothing when it fails.
  virtual std::unique_ptr<InternetConnection> Connect(std::string_view host, int port,
                                                      const std::optional<Text>& userName,
                                                      const std::optional<Text>& password) = 0;

  // InternetOpenUrl with no extra headers: a GET of `address` with `flags`
  // and the connectivity probe's protocol version (the probe is the only
  // request made this way); the request once its response headers are in,
  // nothing otherwise (also when the deadline passed first).
  virtual std::unique_ptr<InternetRequest> OpenUrl(std::string_view address, std::uint32_t flags) = 0;
};

// InternetOpen, asynchronous under WinINet (each call waits only until the
// deadline): `agent`, `access`, proxy name and proxy bypass
// (nothing = null). Nothing when the handle cannot be made.
std::unique_ptr<InternetSession> OpenInternetSession(std::string_view agent, InternetAccess access,
                                                     const std::optional<Text>& proxyName,
                                                     const std::optional<Text>& proxyBypass);

// InternetGetConnectedState: whether the system reports an Internet connection.
bool InternetConnectedState();

// Adds a PEM file of certificate authorities that the libcurl session trusts
// besides the system's, for tests against a loopback TLS server; an empty path
// removes it. WinINet uses the system's store only: no effect there.
void TrustExtraCertificateAuthorities(std::string_view pemPath);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_INTERNET_SESSION_H_
