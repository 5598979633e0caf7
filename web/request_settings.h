// How each kind of request the program makes is made: the page GET of
// WebRequest, the whole-address read (ReadUrlBytes) and the connectivity
// probe. Both Internet sessions (WinINet, libcurl) and the three callers take
// their agents, flags, sizes and time limits from here and from nowhere else.
#ifndef PLIMSAR_WEB_REQUEST_SETTINGS_H_
#define PLIMSAR_WEB_REQUEST_SETTINGS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/internet_session.h"

namespace plimsar {

// The fixed parts of one kind of request.
struct RequestKind {
  std::string_view agent;   // InternetOpen's agent (the page GET: when the caller's headers name none)
  InternetAccess access;    // InternetOpen's access type (the page GET: when no proxy is given)
  std::string_view version; // protocol version of the request line
  std::uint32_t flags;      // request flags always set (kInternetFlag*)
  std::size_t readSize;     // bytes asked for per read (the whole-address read: when there is no length)
};

// The page GET of WebRequest: chunks of 1024 bytes; the response header block
// is read into kPageHeaderBufferSize bytes.
inline constexpr RequestKind kPageRequest = {"Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
                                             InternetAccess::kDirect, "HTTP/1.1",
                                             kInternetFlagReload | kInternetFlagNeedFile, 1024};
inline constexpr int kPageHeaderBufferSize = 5000;

// The whole-address read: pieces of the declared length + 1, at most
// kWholeReadLargestPiece, or readSize without a declared length.
inline constexpr RequestKind kWholeAddressRead = {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
                                                  InternetAccess::kDirect, "HTTP/1.0",
                                                  kInternetFlagReload | kInternetFlagNoCacheWrite, 10240};
inline constexpr std::size_t kWholeReadLargestPiece = 102400;
// The header block the whole-address read sends.
inline constexpr std::string_view kWholeReadHeaders = "Accept: */*\r\n\r\n";

// The connectivity probe: opened and not read.
inline constexpr RequestKind kConnectivityProbe = {"test", InternetAccess::kPreconfig, "HTTP/1.1",
                                                   kInternetFlagReload, 0};

// Limits every request of the program shares, on both sessions.
//
// The largest body read from one response; a larger one fails the request.
inline constexpr std::size_t kMaxResponseBody = 64u * 1024u * 1024u;
// The capacity a body buffer of `capacity` bytes grows to so that `needed`
// bytes fit: doubling while that stays within half of kMaxResponseBody +
// `slack` (the most a reader holds before it sees the body is too large), then
// that limit at once, so that growing a body toward the cap never holds more
// than 1.5 times the limit at once.
std::size_t GrownBodyCapacity(std::size_t capacity, std::size_t needed, std::size_t slack);
// Redirects followed for one request; the next one fails it (as browsers do).
inline constexpr int kMaxRedirects = 20;
// Time to make a connection, and time without a byte received: WinINet's
// documented defaults, set explicitly so that no library default decides.
inline constexpr std::chrono::milliseconds kConnectTimeLimit{60000};
inline constexpr std::chrono::milliseconds kReceiveTimeLimit{30000};
// From the request's send to its last byte. The requests that still run on the
// GUI thread (the connectivity probe before any window shows, the share page,
// the notice's second read after an accepted update) can freeze the window
// this long; mini play and the notice's first read run off it. 60 s lets the largest
// pages the sites serve (about 3 MB) arrive over a link of 64 KB/s and equals
// the connect limit, so no request that WinINet would have finished fails.
inline constexpr std::chrono::milliseconds kRequestDeadline{60000};

// The deadline in force: kRequestDeadline unless the tests or the test build
// of the program (PLIMSAR_REQUEST_DEADLINE_MS) set a shorter one.
std::chrono::milliseconds RequestDeadline();
// Sets the deadline in force; zero or less restores kRequestDeadline.
void SetRequestDeadline(std::chrono::milliseconds deadline);

// The clock of one request's deadline, started by its send.
class RequestClock {
 public:
  // Starts now with the deadline in force.
  RequestClock();
  // Time left, never below zero.
  std::chrono::milliseconds Remaining() const;
  // Whether the deadline has passed.
  bool Expired() const { return Remaining().count() == 0; }
  // `limit`, or less when the deadline comes sooner (at least 1 ms, so that a
  // library does not take zero for "no limit").
  std::chrono::milliseconds Within(std::chrono::milliseconds limit) const;

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace plimsar

#endif  // PLIMSAR_WEB_REQUEST_SETTINGS_H_
