// WebRequest, WebGet, ReadUrlBytes and the connectivity primitives against
// fixture servers on 127.0.0.1. The same expectations hold for WinINet (Windows
// flavour, under Wine) and for the libcurl session (native flavour); where the
// two send different bytes the difference is spelled out below.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>
#else
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/http/fixture_server.h"
#include "web/connectivity.h"
#include "web/internet_session.h"
#include "web/request_settings.h"
#include "web/url_read.h"
#include "web/web_request.h"

namespace plimsar {

namespace {

using fixture::Reply;
using fixture::Request;

const std::string kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kDefaults =
    "Accept: */*\r\nReferer: {A}\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

std::string Substitute(std::string text, const std::string& address) {
  for (std::size_t at; (at = text.find("{A}")) != std::string::npos;) text.replace(at, 3, address);
  return text;
}

// A response without a status line is taken as an HTTP/0.9 body. Wine's
// WinINet has already consumed the first line when it finds it is not a status
// line and leaves it out; the libcurl session keeps every byte.
std::string GarbageResult(const std::string& whole) {
#ifdef _WIN32
  return whole.substr(whole.find("\r\n") + 2);
#else
  return whole;
#endif
}

std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(server.port()); }
  Request OnlyRequest() const {
    auto requests = server.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? Request{} : requests.back();
  }

  fixture::Server server;
};

TEST_F(WebRequestTest, WebGetSendsTheFixedRequest) {
  server.On("/page", Reply::Make(200, {"Content-Type: text/html"}, "hello"));
  std::string address = server.Url("/page?x=1&y=%20");
  EXPECT_EQ(WebGet(address), "hello");
  Request r = OnlyRequest();
  EXPECT_EQ(r.head, "GET /page?x=1&y=%20 HTTP/1.1\r\nHost: " + HostPort() + "\r\nUser-Agent: " + kAgent + "\r\n" +
                        Substitute(kDefaults, address) + "\r\n\r\n");
  EXPECT_EQ(r.body, "");
}

// Header completion and the agent: the completed block is written back and
// sent; a caller's header line replaces the session's line of that name.
TEST_F(WebRequestTest, CompletesTheCallersHeaders) {
  server.On("/h", Reply::Make(200, {}, "ok"));
  struct Case {
    std::string given;
    std::string completed;  // "{A}" stands for the address
    std::string sentAfterHost;
  };
  const std::vector<Case> cases = {
      // Lower-case name: found ignoring case, exact-case TextBetween gives
      // nothing, so the whole text's value is the agent.
      {"user-agent:  Lower Agent ",
       "user-agent:  Lower Agent \r\n" + kDefaults,
       "user-agent: Lower Agent\r\n" + kDefaults + "\r\n"},
      {"User-Agent: Exact/1.0\r\nX-One: 1",
       "User-Agent: Exact/1.0\r\nX-One: 1\r\n" + kDefaults,
       "User-Agent: Exact/1.0\r\nX-One: 1\r\n" + kDefaults + "\r\n"},
      {"Accept-Language: en",
       "Accept-Language: en\r\nAccept: */*\r\nReferer: {A}\r\nContent-Type: application/x-www-form-urlencoded",
       "User-Agent: " + kAgent + "\r\nAccept-Language: en\r\nAccept: */*\r\nReferer: {A}\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"},
      // A lower-case Accept does not count: the appended one replaces it.
      {"accept: text/html",
       "accept: text/html\r\nAccept: */*\r\nReferer: {A}\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded",
       "User-Agent: " + kAgent + "\r\nAccept: */*\r\nReferer: {A}\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\n"},
      {"Referer: elsewhere\r\nContent-Type: text/plain",
       "Referer: elsewhere\r\nContent-Type: text/plain\r\nAccept: */*\r\nAccept-Language: zh-cn",
       "User-Agent: " + kAgent + "\r\nReferer: elsewhere\r\nContent-Type: text/plain\r\nAccept: */*\r\n"
       "Accept-Language: zh-cn\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::size_t before = server.Requests().size();
    std::string address = server.Url("/h");
    Text headers = c.given;
    EXPECT_EQ(S(WebRequest(address, 0, {}, nullptr, nullptr, &headers)), "ok");
    EXPECT_EQ(headers, Substitute(c.completed, address));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().head, "GET /h HTTP/1.1\r\nHost: " + HostPort() + "\r\n" +
                                        Substitute(c.sentAfterHost, address) + "\r\n");
  }
}

TEST_F(WebRequestTest, SendsBodiesByMethod) {
  server.SetHandler([](const Request& r) { return Reply::Make(200, {}, r.method + ":" + r.body); });
  struct Case {
    int method;
    std::string bodyText;
    Bytes bodyBytes;
    std::string verb;
    std::string sent;
    bool contentLength;
  };
  const std::vector<Case> cases = {
      {1, "abc", {}, "POST", "abc", true},
      {1, "ignored", {'x', 0, 'y'}, "POST", std::string("x\0y", 3), true},
      {2, "q=1", {}, "GET", "q=1", true},
      {1, "", {}, "POST", "", true},   // WinINet always sends a length with a POST
      {0, "unsent", {}, "GET", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Bytes bodyBytes = c.bodyBytes;
    Text headers;
    Bytes result = WebRequest(server.Url("/m"), c.method, c.bodyText, nullptr, nullptr, &headers, nullptr, false,
                              &bodyBytes);
    EXPECT_EQ(S(result), c.verb + ":" + c.sent);
    Request r = server.Requests().back();
    EXPECT_EQ(r.method, c.verb);
    EXPECT_EQ(r.body, c.sent);
    // Content-Length comes right after Host, before the agent.
    std::vector<std::string> lines = r.HeaderLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Host: " + HostPort());
    if (c.contentLength) {
      EXPECT_EQ(lines[1], "Content-Length: " + std::to_string(c.sent.size()));
    } else {
      EXPECT_EQ(r.Header("Content-Length"), "");
    }
    // The body sent is written back when it came from bodyText.
    EXPECT_EQ(S(bodyBytes), c.method == 0 ? S(c.bodyBytes) : c.sent);
  }
}

TEST_F(WebRequestTest, HandsBackResponseHeadersAndCookies) {
  server.On("/c/x", Reply::Make(200, {"Set-Cookie: a=1; path=/c", "set-cookie:b=2", "X-Other: v"}, "body"));
  server.On("/n", Reply::Make(200, {"X-Other: v"}, "plain"));
  Text received = "stale";
  Text raw;
  EXPECT_EQ(S(WebRequest(server.Url("/c/x"), 0, {}, nullptr, &received, nullptr, &raw)), "body");
  EXPECT_EQ(raw, "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/c\r\nSet-Cookie: b=2\r\nX-Other: v\r\n"
                 "Content-Length: 4\r\n\r\n");
  EXPECT_EQ(received, "a=1; b=2");
  EXPECT_EQ(S(WebRequest(server.Url("/n"), 0, {}, nullptr, &received, nullptr, &raw)), "plain");
  EXPECT_EQ(received, "");
}

// Cookies supplied (even empty) bypass the session's cookie store and receive
// the merged list; omitted, the store is used.
TEST_F(WebRequestTest, CookiesSuppliedOrOmitted) {
  server.On("/jar/set", Reply::Make(200, {"Set-Cookie: kept=1; path=/jar"}, "set"));
  server.On("/jar/own", Reply::Make(200, {"Set-Cookie: fresh=2; path=/jar/own", "Set-Cookie: old=deleted"}, "own"));
  server.On("/jar/see", Reply::Make(200, {}, "see"));
  EXPECT_EQ(WebGet(server.Url("/jar/set")), "set");

  Text empty;
  Text received;
  Text headers;
  EXPECT_EQ(S(WebRequest(server.Url("/jar/own"), 0, {}, &empty, &received, &headers)), "own");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "");  // store bypassed, nothing supplied
  EXPECT_EQ(headers.find("Cookie"), std::string::npos);
  EXPECT_EQ(empty, "fresh=2");
  EXPECT_EQ(received, "fresh=2;old=deleted");  // the merge takes the spaces out

  Text mine = "old = 1; x=9";
  EXPECT_EQ(S(WebRequest(server.Url("/jar/own"), 0, {}, &mine)), "own");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "old = 1; x=9");
  EXPECT_EQ(mine, "fresh=2; x=9");

  // Omitted: the store sends what /jar/set stored and did not store what /jar/own set.
  EXPECT_EQ(WebGet(server.Url("/jar/see")), "see");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "kept=1");
}

TEST_F(WebRequestTest, BodiesOfEveryShape) {
  std::string big(300000, 'z');
  big[12345] = 'q';
  server.On("/zero", Reply::Make(200, {}, std::string("ab\0cd", 5)));
  server.On("/empty", Reply::Make(200, {}, ""));
  server.On("/error", Reply::Make(500, {}, "error page"));
  server.On("/chunked", Reply::Chunked(200, {}, big, 7000));
  server.On("/length", Reply::Make(200, {}, big));
  server.On("/eof", Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "until close"});
  Reply cut = Reply::Make(200, {}, std::string(5000, 'c'));
  cut.cutAfter = cut.head.size() + 2000;
  server.On("/cut", cut);

  EXPECT_EQ(S(WebRequest(server.Url("/zero"))), std::string("ab\0cd", 5));
  EXPECT_EQ(WebGet(server.Url("/zero")), "ab");
  EXPECT_EQ(WebRequest(server.Url("/empty")), Bytes());
  EXPECT_EQ(WebGet(server.Url("/error")), "error page");
  EXPECT_EQ(WebGet(server.Url("/chunked")), big);
  EXPECT_EQ(WebGet(server.Url("/length")), big);
  EXPECT_EQ(WebGet(server.Url("/eof")), "until close");
  // A connection lost mid-body gives what arrived before it.
  EXPECT_EQ(WebGet(server.Url("/cut")), std::string(2000, 'c'));
}

// Bodies of several MiB, which the transfer receives faster than the caller
// reads (it then waits for the caller): every byte arrives once and in order.
TEST_F(WebRequestTest, BodiesFasterThanTheirReaderArriveWhole) {
  std::string large(6u << 20, ' ');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  server.On("/length", Reply::Make(200, {}, large));
  server.On("/chunked", Reply::Chunked(200, {}, large, 65536));
  server.On("/eof", Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", large});
  for (const char* path : {"/length", "/chunked", "/eof"}) {
    EXPECT_TRUE(WebGet(server.Url(path)) == large) << path;
    EXPECT_TRUE(S(ReadUrlBytes(server.Url(path))) == large) << path;
  }
}

TEST_F(WebRequestTest, EndlessBodyGivesTheEmptyResult) {
  Reply endless = Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(65536, 'e')};
  endless.endless = true;
  endless.endlessLimit = kMaxResponseBody + (8u << 20);
  server.On("/endless", endless);
  Text raw;
  EXPECT_EQ(WebRequest(server.Url("/endless"), 0, {}, nullptr, nullptr, nullptr, &raw), Bytes());
  EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

// The failure table: what the routine's outputs hold after each failure.
TEST_F(WebRequestTest, FailuresLeaveTheDocumentedOutputs) {
  // Over 5000 bytes of headers, in lines of a common length.
  std::vector<std::string> fat = {"Set-Cookie: f=1"};
  for (int i = 0; i < 60; ++i) fat.push_back("X-Fat-" + std::to_string(i) + ": " + std::string(90, 'h'));
  server.On("/fat", Reply::Make(200, fat, "fat body"));
  const std::string refused = "http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/x";
  const std::string blanks(5000, ' ');
  struct Case {
    std::string address;
    std::string result;
    bool completed;     // extraHeaders completed, bodyBytes filled
    bool ranToTheEnd;   // responseHeaders, receivedCookies and cookies written
  };
  const std::vector<Case> cases = {
      {refused, "", true, true},
      {server.Url("/fat"), "fat body", true, true},
      {"http://:" + std::to_string(server.port()) + "/x", "", false, false},  // no host: no connection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Text cookies = "a=1 ;b=2";
    Text received = "unchanged";
    Text headers = "X-Mine: 1";
    Text raw = "unchanged";
    Bytes bodyBytes;
    Bytes result = WebRequest(c.address, 1, "abc", &cookies, &received, &headers, &raw, false, &bodyBytes);
    EXPECT_EQ(S(result), c.result);
    EXPECT_EQ(headers, c.completed ? Substitute("X-Mine: 1\r\n" + kDefaults + "\r\nCookie: a=1 ;b=2", c.address)
                                   : "X-Mine: 1");
    EXPECT_EQ(S(bodyBytes), c.completed ? "abc" : "");
    EXPECT_EQ(raw, c.ranToTheEnd ? blanks : "unchanged");
    EXPECT_EQ(received, c.ranToTheEnd ? "" : "unchanged");
    EXPECT_EQ(cookies, c.ranToTheEnd ? "a=1; b=2" : "a=1 ;b=2");
  }
}

TEST_F(WebRequestTest, FollowsRedirectsUnlessTold) {
  fixture::Server other;
  ASSERT_TRUE(other.Start());
  other.On("/there", Reply::Make(200, {}, "over there"));
  server.On("/here", Reply::Make(200, {}, "arrived"));
  server.On("/rel", Reply::Redirect(302, "/here"));
  server.On("/abs", Reply::Redirect(301, "http://localhost:" + std::to_string(other.port()) + "/there"));
  server.On("/post", Reply::Redirect(302, "/here"));
  server.On("/hop/here", Reply::Make(200, {}, "hopped"));
  server.On("/hop/set", Reply::Make(302, {"Location: /hop/here", "Set-Cookie: hop=1; path=/hop"}, "moved"));

  EXPECT_EQ(WebGet(server.Url("/rel")), "arrived");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // WinINet writes the Host line anew (to the end) and drops Content-Type
  // when it follows a redirect with a GET.
  EXPECT_EQ(requests[1].head, "GET /here HTTP/1.1\r\nUser-Agent: " + kAgent + "\r\nAccept: */*\r\nReferer: " +
                                  server.Url("/rel") + "\r\nAccept-Language: zh-cn\r\nHost: " + HostPort() +
                                  "\r\n\r\n");

  // Across hosts: the Host line follows the new host; the Referer stays.
  EXPECT_EQ(WebGet(server.Url("/abs")), "over there");
  ASSERT_EQ(other.Requests().size(), 1u);
  Request across = other.Requests()[0];
  EXPECT_EQ(across.Header("Host"), "localhost:" + std::to_string(other.port()));
  EXPECT_EQ(across.Header("Referer"), server.Url("/abs"));

  // A POST that is redirected with 302 goes on as a GET without its body.
  EXPECT_EQ(S(WebRequest(server.Url("/post"), 1, "abc")), "arrived");
  EXPECT_EQ(server.Requests().back().method, "GET");
  EXPECT_EQ(server.Requests().back().body, "");

  Text raw;
  EXPECT_EQ(S(WebRequest(server.Url("/rel"), 0, {}, nullptr, nullptr, nullptr, &raw, true)), "moved");
  EXPECT_EQ(raw.rfind("HTTP/1.1 302 Found\r\nLocation: /here\r\n", 0), 0u);

  // Cookies set by a redirect response reach the store.
  EXPECT_EQ(WebGet(server.Url("/hop/set")), "hopped");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "hop=1");
}

TEST_F(WebRequestTest, AddressWithoutSchemeAndOddResponses) {
  server.On("/a", Reply::Make(200, {}, "no scheme"));
  const std::string garbage = "SPAM SPAM SPAM\r\n\r\nnot http";
  server.On("/garbage", Reply{garbage, ""});
  std::string address = HostPort() + "/a";
  Text headers;
  EXPECT_EQ(S(WebRequest(address, 0, {}, nullptr, nullptr, &headers)), "no scheme");
  EXPECT_EQ(server.Requests().back().Header("Referer"), address);
  EXPECT_EQ(WebGet(server.Url("/garbage")), GarbageResult(garbage));
}

TEST_F(WebRequestTest, GoesThroughAProxy) {
  // The fixture server stands in as the proxy: it sees the absolute address.
  std::string address = "http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/p?q=1";
  server.On("/p", Reply::Make(200, {}, "via proxy"));
  EXPECT_EQ(S(WebRequest(address, 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, HostPort())),
            "via proxy");
  Request r = OnlyRequest();
  EXPECT_EQ(r.method + " " + r.target + " " + r.version, "GET " + address + " HTTP/1.1");
}

TEST_F(WebRequestTest, HeaderLineValue) {
  EXPECT_EQ(HeaderLineValue("Name:  value : more  "), "value : more");
  EXPECT_EQ(HeaderLineValue("no colon"), "");
  EXPECT_EQ(HeaderLineValue(":"), "");
}

TEST_F(WebRequestTest, ReadUrlBytes) {
  std::string big(250000, 'r');
  server.On("/r", Reply::Make(200, {}, big));
  server.On("/chunks", Reply::Chunked(200, {}, big, 4096));
  server.On("/missing", Reply::Make(404, {}, "missing page"));
  Reply endless = Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(65536, 'e')};
  endless.endless = true;
  endless.endlessLimit = kMaxResponseBody + (8u << 20);
  server.On("/endless", endless);

  EXPECT_EQ(S(ReadUrlBytes(server.Url("/r?x=1#fragment"))), big);
  Request r = server.Requests().back();
  EXPECT_EQ(r.head, "GET /r?x=1 HTTP/1.0\r\nHost: " + HostPort() +
                        "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\n\r\n");
  EXPECT_EQ(S(ReadUrlBytes(server.Url("/chunks"))), big);
  // User name and password from the address answer a Basic challenge.
  server.SetHandler([](const Request& q) {
    if (q.target != "/auth") return Reply::Make(404, {}, "");
    if (q.Header("Authorization") == "Basic dXNlcjpwdw==") return Reply::Make(200, {}, "authorized");
    return Reply::Make(401, {"WWW-Authenticate: Basic realm=\"fixture\""}, "who are you");
  });
  // (Anonymous first: WinINet keeps credentials that worked for the process.)
  EXPECT_EQ(S(ReadUrlBytes(server.Url("/auth"))), "who are you");
  EXPECT_EQ(S(ReadUrlBytes("http://user:pw@" + HostPort() + "/auth")), "authorized");
  EXPECT_EQ(S(ReadUrlBytes(server.Url("/missing"))), "missing page");
  EXPECT_EQ(ReadUrlBytes(server.Url("/endless")), Bytes());
  EXPECT_EQ(ReadUrlBytes(""), Bytes());
  EXPECT_EQ(ReadUrlBytes("not an address"), Bytes());
  EXPECT_EQ(ReadUrlBytes("http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/"), Bytes());
}

TEST_F(WebRequestTest, ConnectivityPrimitives) {
  server.On("/probe", Reply::Make(404, {}, "status is not looked at"));
  EXPECT_TRUE(CanOpenAddress(server.Url("/probe")));
  Request r = OnlyRequest();
  EXPECT_EQ(r.method + " " + r.target, "GET /probe");
  EXPECT_EQ(r.Header("User-Agent"), "test");
  EXPECT_FALSE(CanOpenAddress("http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/"));
}

// Hostile servers, with the deadline shortened as the test build shortens it:
// every call returns, well within a generous guard, with the result of a
// failed request, or with the body as far as it came when the server cut it.
// The flood declares a length no client reads to its end: a request that
// closes by reading the rest of the body (Wine's WinINet does that) would
// outlast the guard by far.
TEST_F(WebRequestTest, HostileServersEndWithinTheDeadline) {
  struct Case {
    fixture::Hostile kind;
    std::string body;  // WebGet and ReadUrlBytes
    bool online;       // the probe gets its response headers
  };
  const std::string cut(2000, 'r');
  const std::vector<Case> cases = {
      {fixture::Hostile::kSlowDrip, "", true},
      {fixture::Hostile::kDripHeaders, "", false},
      {fixture::Hostile::kNeverAnswer, "", false},
      {fixture::Hostile::kRedirectLoop, "", false},
      {fixture::Hostile::kResetMidBody, cut, true},
      {fixture::Hostile::kOverlongLength, "", true},
      {fixture::Hostile::kFloodHugeLength, "", true},
  };
  // Each call's guard: the deadline is 1 s, a cut body is given up at once.
  const auto guard = std::chrono::seconds(20);
  auto returnsInTime = [&](auto call) {
    const auto start = std::chrono::steady_clock::now();
    auto result = call();
    EXPECT_LT(std::chrono::steady_clock::now() - start, guard) << "the call outlasted its guard";
    return result;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    // The redirect bound, not the deadline, must end the loop: it keeps the
    // program's own deadline.
    SetRequestDeadline(std::chrono::milliseconds(c.kind == fixture::Hostile::kRedirectLoop ? 0 : 1000));
    const std::string path = "/hostile" + std::to_string(i);
    server.On(path, fixture::HostileReply(c.kind, path));
    std::size_t before = server.Requests().size();
    EXPECT_EQ(returnsInTime([&] { return WebGet(server.Url(path)); }), c.body);
    EXPECT_EQ(S(returnsInTime([&] { return ReadUrlBytes(server.Url(path)); })), c.body);
    EXPECT_EQ(returnsInTime([&] { return CanOpenAddress(server.Url(path)); }), c.online);
#ifdef _WIN32
    if (c.kind == fixture::Hostile::kFloodHugeLength) {
      // WinINet reads nothing of the flood past the body cap: the requests
      // that stopped reading (at the cap, or at once for the probe) left their
      // sockets to fill. Closing them by reading on (Wine's own close) would
      // have taken far more. (libcurl, which reads ahead while a request is
      // open, is bounded by the deadline instead.)
      EXPECT_LT(server.EndlessBytesSent(), 2 * kMaxResponseBody + 64u * 1024 * 1024);
    }
#endif
    if (c.kind == fixture::Hostile::kRedirectLoop) {
      // Each call: the request and kMaxRedirects redirects followed, then it fails.
      EXPECT_EQ(server.Requests().size() - before, 3u * (kMaxRedirects + 1));
    }
  }
  SetRequestDeadline(std::chrono::milliseconds(0));
  EXPECT_EQ(RequestDeadline(), kRequestDeadline);
}

// Body buffers double as they grow, then jump to the cap and the reader's
// slack from at most half of it: crossing the cap never takes twice the cap
// at once.
TEST(GrownBodyCapacity, DoublesUpToTheCapAndItsSlack) {
  constexpr std::size_t kCap = kMaxResponseBody;
  struct Case {
    std::size_t capacity, needed, slack, grown;
  };
  const Case cases[] = {
      {4096, 100, 1024, 4096},                        // fits already
      {4096, 4097, 1024, 8192},                       // doubles
      {4096, 20000, 1024, 20000},                     // more than double is asked for
      {kCap / 4, kCap / 4 + 1, 1024, kCap / 2},       // doubling stays within half the limit
      {kCap / 2, kCap / 2 + 1, 1024, kCap + 1024},    // past half of it: the limit at once
      {kCap / 2, kCap / 2 + 1, 0, kCap},
      {kCap + 1024, kCap + 1025, 1024, kCap + 1025},  // past the limit only what is asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    EXPECT_EQ(GrownBodyCapacity(c.capacity, c.needed, c.slack), c.grown);
  }
}

// A certificate of the test's own making, and the openssl program to make it.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("PLIMSAR_OPENSSL");
    ASSERT_TRUE(program && *program) << "PLIMSAR_OPENSSL names the openssl program";
    openssl = program;
    folder = fixture::MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(fixture::MakeSelfSignedCertificate(openssl, folder, &files));
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::string openssl;
  std::string folder;
  fixture::TlsFiles files;
};

#ifdef _WIN32
TEST(ConnectivityTest, WineReportsAConnection) { EXPECT_TRUE(InternetConnected()); }
#else
// In a network namespace of its own a process sees only a loopback interface
// (down): no connection. Needs the right to make one; skipped without it.
TEST(ConnectivityTest, NoConnectionWithoutANetwork) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    _exit(InternetConnected() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to make a network namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

#ifndef _WIN32
TEST_F(TlsTest, HttpsAgainstALoopbackServer) {
  fixture::Server secure;
  fixture::Server plain;
  ASSERT_TRUE(secure.Start(&files));
  ASSERT_TRUE(plain.Start());
  const std::string port = std::to_string(secure.port());
  secure.On("/s", Reply::Make(200, {}, "secret"));
  secure.On("/down", Reply::Redirect(302, plain.Url("/p")));
  plain.On("/up", Reply::Redirect(302, secure.Url("/s")));
  plain.On("/p", Reply::Make(200, {}, "plain"));

  // Not trusted: the empty result, as with any failure.
  TrustExtraCertificateAuthorities("");
  EXPECT_EQ(WebGet(secure.Url("/s")), "");
  EXPECT_EQ(ReadUrlBytes(secure.Url("/s")), Bytes());
  EXPECT_TRUE(secure.Requests().empty());

  TrustExtraCertificateAuthorities(files.certificatePem);
  EXPECT_EQ(WebGet(secure.Url("/s")), "secret");
  EXPECT_EQ(secure.Requests().back().head, "GET /s HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nUser-Agent: " +
                                               kAgent + "\r\n" + Substitute(kDefaults, secure.Url("/s")) +
                                               "\r\n\r\n");
  EXPECT_EQ(WebGet("HTTPS://localhost:" + port + "/s"), "secret");
  EXPECT_EQ(secure.Requests().back().Header("Host"), "localhost:" + port);
  EXPECT_EQ(S(ReadUrlBytes(secure.Url("/s"))), "secret");

  // Plain to secure is followed (the request flags allow it); secure to plain
  // is not, and the request fails.
  EXPECT_EQ(WebGet(plain.Url("/up")), "secret");
  EXPECT_EQ(WebGet(secure.Url("/down")), "");
  for (const Request& r : plain.Requests()) EXPECT_NE(r.target, "/p");
  // ReadUrlBytes' flags allow neither.
  EXPECT_EQ(ReadUrlBytes(plain.Url("/up")), Bytes());
  TrustExtraCertificateAuthorities("");
}
#else
// WinINet trusts the system's certificate store only, so a server with the
// test's own certificate (the openssl program's TLS server, run by Wine as a
// Unix program) gives the empty result; with certificate errors ignored the
// same server answers, so it is the certificate that made the difference.
TEST_F(TlsTest, UntrustedCertificateGivesTheEmptyResult) {
  const int port = fixture::UnusedPort();
  ASSERT_GT(port, 0);
  ASSERT_TRUE(fixture::StartProgram({openssl, "s_server", "-quiet", "-www", "-naccept", "6", "-accept",
                                     "127.0.0.1:" + std::to_string(port), "-cert", files.certificatePem, "-key",
                                     files.keyPem}));
  bool up = false;
  for (int i = 0; i < 200 && !(up = fixture::CanConnect(port)); ++i) Sleep(50);
  ASSERT_TRUE(up);
  const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(WebGet(address), "");
  EXPECT_EQ(ReadUrlBytes(address), Bytes());

  HINTERNET session = InternetOpenW(L"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connection, L"GET", L"/", L"HTTP/1.1", nullptr, nullptr,
                                       INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD, 0);
  DWORD security = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                   SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_REVOCATION;
  InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
  EXPECT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  std::string body;
  char buffer[1024];
  DWORD read = 0;
  // The status page names the server at its start; the server keeps the
  // connection open after it, so read only until that is in.
  while (body.find("s_server") == std::string::npos && body.size() < 65536 &&
         InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
    body.append(buffer, read);
  }
  EXPECT_NE(body.find("s_server"), std::string::npos);
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
  // Use up the server's remaining connections so that it ends.
  for (int i = 0; i < 6 && fixture::CanConnect(port); ++i) Sleep(50);
}
#endif

}  // namespace

}  // namespace plimsar
