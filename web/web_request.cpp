#include "web/web_request.h"

#include <algorithm>
#include <memory>

#include "web/cookies.h"
#include "web/request_settings.h"
#include "web/url.h"

namespace plimsar {

namespace {

constexpr std::size_t kReadChunk = kPageRequest.readSize;

// The declared body length, when the response has a usable one, so the body
// buffer is allocated once.
std::size_t DeclaredLength(InternetRequest& request) {
  std::optional<Text> declared = request.ContentLength();
  if (!declared || declared->empty() || declared->size() > 12) return 0;
  std::size_t length = 0;
  for (char c : *declared) {
    if (c < '0' || c > '9') return 0;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return std::min(length, kMaxResponseBody);
}

bool StartsWithSecureScheme(std::string_view address) {
  return LowerCase(Left(address, 5)) == "https";
}

Text UserAgentFor(const Text& extraHeaders) {
  if (Find(extraHeaders, "User-Agent:", 1, true) == kNotFound) return Text(kPageRequest.agent);
  Text agent = Trim(TextBetween(extraHeaders, "User-Agent:", "\r\n"));
  if (agent.empty()) agent = HeaderLineValue(extraHeaders);
  return agent;
}

void CompleteHeaders(Text& headers, std::string_view address, const Text* cookies) {
  if (headers.empty()) {
    headers = "Accept: */*";
  } else if (Find(headers, "Accept:") == kNotFound) {
    headers += "\r\nAccept: */*";
  }
  if (Find(headers, "Referer:") == kNotFound) headers += "\r\nReferer: " + Text(address);
  if (Find(headers, "Accept-Language:") == kNotFound) headers += "\r\nAccept-Language: zh-cn";
  if (Find(headers, "Content-Type:") == kNotFound) headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  if (cookies && !cookies->empty()) headers += "\r\nCookie: " + *cookies;
}

Text CollectReceivedCookies(const Text& responseHeaders) {
  Text received;
  for (const Text& line : Split(responseHeaders, "\r\n")) {
    if (Find(line, "Set-Cookie") == kNotFound) continue;
    Text value = Find(line, ";") != kNotFound ? Trim(TextBetween(line, "Set-Cookie:", ";"))
                                              : Trim(ReplaceText(line, "Set-Cookie:", "", 1, -1, false));
    received += value + "; ";
  }
  return Left(received, TextLength(received) - 2);
}

}  // namespace

Text HeaderLineValue(std::string_view text) {
  int colon = Find(text, ":");
  if (colon == kNotFound) return {};
  return Trim(Middle(text, colon + 1, TextLength(text)));
}

namespace {

// The whole routine, with the body collected into `Buffer` (Bytes for
// WebRequest, Text for WebGet, so neither copies a large body again).
template <typename Buffer>
Buffer Request(std::string_view address, int method, std::string_view bodyText, Text* cookies, Text* receivedCookies,
               Text* extraHeaders, Text* responseHeaders, bool noRedirect, Bytes* bodyBytes, std::string_view proxy) {
  // Omitted in/out arguments are served by locals, so the steps read alike.
  Text localExtraHeaders;
  Text localResponseHeaders;
  Text localReceivedCookies;
  Bytes localBodyBytes;
  Text& headers = extraHeaders ? *extraHeaders : localExtraHeaders;
  Text& rawHeaders = responseHeaders ? *responseHeaders : localResponseHeaders;
  Text& received = receivedCookies ? *receivedCookies : localReceivedCookies;
  Bytes& sendBytes = bodyBytes ? *bodyBytes : localBodyBytes;

  const std::string_view verb = method == 1 ? "POST" : "GET";
  const bool secure = StartsWithSecureScheme(address);
  const Text agent = UserAgentFor(headers);

  std::unique_ptr<InternetSession> session;
  if (proxy.empty()) {
    session = OpenInternetSession(agent, kPageRequest.access, std::nullopt, std::nullopt);
  } else {
    Text proxyName = secure ? Text(proxy) : "http=" + Text(proxy);
    session = OpenInternetSession(agent, InternetAccess::kProxy, proxyName, Text());
  }
  if (!session) return {};

  std::unique_ptr<InternetConnection> connection =
      session->Connect(UrlHost(address), UrlPort(address), std::nullopt, std::nullopt);
  if (!connection) return {};

  std::uint32_t flags = kPageRequest.flags;
  if (cookies) flags |= kInternetFlagNoCookies;
  if (noRedirect) flags |= kInternetFlagNoAutoRedirect;
  flags |= secure ? kInternetFlagSecure : kInternetFlagIgnoreRedirectToHttps;

  std::unique_ptr<InternetRequest> request = connection->OpenRequest(verb, UrlPath(address), kPageRequest.version, flags);
  if (!request) return {};

  CompleteHeaders(headers, address, cookies);

  if (method == 0) {
    request->Send(headers, nullptr, 0);
  } else {
    if (sendBytes.empty()) sendBytes = BytesOfText(bodyText);
    request->Send(headers, sendBytes.empty() ? nullptr : sendBytes.data(), sendBytes.size());
  }

  Buffer body;
  bool tooLarge = false;
  bool sized = false;
  for (;;) {
    // Each piece is read into a fresh zero-filled 1024 bytes at the body's end.
    const std::size_t had = body.size();
    if (!sized) {
      body.reserve(DeclaredLength(*request) + kReadChunk);
      sized = true;
    }
    // Grown here rather than by the string's own doubling, which would take
    // twice the cap at once when an endless body crosses it.
    body.reserve(GrownBodyCapacity(body.capacity(), had + kReadChunk, kReadChunk));
    body.resize(had + kReadChunk);
    std::size_t read = 0;
    request->Read(reinterpret_cast<std::uint8_t*>(body.data()) + had, kReadChunk, &read);
    body.resize(had + std::min(read, kReadChunk));
    if (read == 0) break;
    if (body.size() > kMaxResponseBody) {
      tooLarge = true;
      break;
    }
  }

  const bool timedOut = request->TimedOut();
  rawHeaders = BlankText(kPageHeaderBufferSize);
  std::optional<Text> raw = request->RawHeaders();
  // The block must fit the fixed buffer together with its terminating zero.
  if (raw && raw->size() + 1 <= static_cast<std::size_t>(kPageHeaderBufferSize)) rawHeaders = *raw;
  rawHeaders = ReplaceText(rawHeaders, "Set-Cookie", "Set-Cookie", 1, -1, false);

  request.reset();
  connection.reset();
  session.reset();

  received = CollectReceivedCookies(rawHeaders);
  if (cookies) MergeCookies(*cookies, received);

  // Past the size limit or the deadline the request has failed; a body that
  // the server cut short is returned as far as it came.
  if (tooLarge || timedOut) return {};
  return body;
}

}  // namespace

Bytes WebRequest(std::string_view address, int method, std::string_view bodyText, Text* cookies,
                 Text* receivedCookies, Text* extraHeaders, Text* responseHeaders, bool noRedirect, Bytes* bodyBytes,
                 std::string_view proxy) {
  return Request<Bytes>(address, method, bodyText, cookies, receivedCookies, extraHeaders, responseHeaders,
                        noRedirect, bodyBytes, proxy);
}

Text WebGet(std::string_view address) {
  // The body up to its first zero byte, cut in place.
  Text body = Request<Text>(address, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {});
  body.resize(std::min(body.size(), body.find('\0')));
  return body;
}

}  // namespace plimsar
