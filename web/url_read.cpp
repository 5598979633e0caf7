#include "web/url_read.h"

#include <memory>
#include <mutex>
#include <optional>

#include "web/internet_session.h"

namespace {

constexpr std::string_view kReadAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr std::size_t kDefaultPiece = 10240;
constexpr std::size_t kLargestPiece = 102400;

struct UrlParts {
  bool secure = false;
  std::string host;
  int port = 0;
  std::string path;
  std::optional<Text> userName;
  std::optional<Text> password;
};

// Splits like InternetCrackUrl without escaping: scheme "://" [user[:password]@]
// host [:port] [path and query]. False when the address has no such shape.
bool SplitUrl(std::string_view address, UrlParts* parts) {
  std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return false;
  std::string scheme = LowerCase(address.substr(0, schemeEnd));
  if (scheme == "http") {
    parts->port = 80;
  } else if (scheme == "https") {
    parts->port = 443;
    parts->secure = true;
  } else {
    return false;
  }
  std::string_view rest = address.substr(schemeEnd + 3);
  std::size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  parts->path = authorityEnd == std::string_view::npos ? std::string() : std::string(rest.substr(authorityEnd));
  if (!parts->path.empty() && parts->path[0] == '?') parts->path.insert(parts->path.begin(), '/');
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    std::size_t colon = user.find(':');
    parts->userName = Text(user.substr(0, colon));
    if (colon != std::string_view::npos) parts->password = Text(user.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    std::string_view digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    parts->port = std::stoi(std::string(digits));
    authority = authority.substr(0, colon);
  }
  if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']') {
    authority = authority.substr(1, authority.size() - 2);
  }
  parts->host = std::string(authority);
  return !parts->host.empty() && parts->port > 0 && parts->port <= 65535;
}

// The session kept for the whole run, opened on first use.
InternetSession* RunSession() {
  static std::once_flag once;
  static std::unique_ptr<InternetSession> session;
  std::call_once(once, [] {
    session = OpenInternetSession(kReadAgent, InternetAccess::kDirect, std::nullopt, std::nullopt);
  });
  return session.get();
}

std::size_t PieceSize(const std::optional<Text>& contentLength) {
  if (!contentLength) return kDefaultPiece;
  // A decimal number; anything past the largest piece is the largest piece.
  std::size_t length = 0;
  std::size_t i = 0;
  const Text& text = *contentLength;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(text[i] - '0'), kLargestPiece);
  }
  return length > 0 ? std::min(length + 1, kLargestPiece) : kDefaultPiece;
}

}  // namespace

Bytes ReadUrlBytes(std::string_view address) {
  address = address.substr(0, static_cast<std::size_t>(TextLength(address)));
  if (address.empty()) return {};
  address = address.substr(0, address.find('#'));
  UrlParts parts;
  if (!SplitUrl(address, &parts)) return {};
  InternetSession* session = RunSession();
  if (!session) return {};
  std::unique_ptr<InternetConnection> connection =
      session->Connect(parts.host, parts.port, parts.userName, parts.password);
  if (!connection) return {};
  std::uint32_t flags = kInternetFlagReload | kInternetFlagNoCacheWrite;
  if (parts.secure) flags |= kInternetFlagSecure;
  std::unique_ptr<InternetRequest> request = connection->OpenRequest("GET", parts.path, "HTTP/1.0", flags);
  if (!request) return {};
  if (!request->Send("Accept: */*\r\n\r\n", nullptr, 0)) return {};
  std::size_t piece = PieceSize(request->ContentLength());
  Bytes result;
  Bytes buffer(piece);
  for (;;) {
    std::size_t read = 0;
    if (!request->Read(buffer.data(), piece, &read) || read == 0) break;
    result.insert(result.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
    if (result.size() > kMaxResponseBody) return {};
  }
  return result;
}
