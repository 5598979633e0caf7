#include "web/url_read.h"

#include <memory>
#include <mutex>
#include <optional>

#include "web/internet_session.h"
#include "web/request_settings.h"
#include "web/url_split.h"

namespace plimsar {

namespace {

// The session kept for the whole run, opened on first use.
InternetSession* RunSession() {
  static std::once_flag once;
  static std::unique_ptr<InternetSession> session;
  std::call_once(once, [] {
    session = OpenInternetSession(kWholeAddressRead.agent, kWholeAddressRead.access, std::nullopt, std::nullopt);
  });
  return session.get();
}

std::size_t PieceSize(const std::optional<Text>& contentLength) {
  if (!contentLength) return kWholeAddressRead.readSize;
  // A decimal number; anything past the largest piece is the largest piece.
  std::size_t length = 0;
  std::size_t i = 0;
  const Text& text = *contentLength;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(text[i] - '0'), kWholeReadLargestPiece);
  }
  return length > 0 ? std::min(length + 1, kWholeReadLargestPiece) : kWholeAddressRead.readSize;
}

}  // namespace

Bytes ReadUrlBytes(std::string_view address) {
  address = address.substr(0, static_cast<std::size_t>(TextLength(address)));
  if (address.empty()) return {};
  address = address.substr(0, address.find('#'));
  std::optional<UrlParts> split = SplitUrl(address);
  if (!split) return {};
  const UrlParts& parts = *split;
  InternetSession* session = RunSession();
  if (!session) return {};
  std::unique_ptr<InternetConnection> connection =
      session->Connect(parts.host, parts.port, parts.userName, parts.password);
  if (!connection) return {};
  std::uint32_t flags = kWholeAddressRead.flags;
  if (parts.secure) flags |= kInternetFlagSecure;
  std::unique_ptr<InternetRequest> request = connection->OpenRequest("GET", parts.path, kWholeAddressRead.version, flags);
  if (!request) return {};
  if (!request->Send(kWholeReadHeaders, nullptr, 0)) return {};
  std::size_t piece = PieceSize(request->ContentLength());
  Bytes result;
  Bytes buffer(piece);
  for (;;) {
    std::size_t read = 0;
    if (!request->Read(buffer.data(), piece, &read) || read == 0) break;
    if (result.size() + read > kMaxResponseBody) return {};
    // Grown here rather than by the vector's own doubling, which would take
    // twice the cap at once when a body crosses it.
    result.reserve(GrownBodyCapacity(result.capacity(), result.size() + read, 0));
    result.insert(result.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
  }
  // A read that failed ends the body where it is; the deadline fails the read.
  if (request->TimedOut()) return {};
  return result;
}

}  // namespace plimsar
