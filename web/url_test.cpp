#include "web/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace plimsar {

namespace {

struct AddressCase {
  std::string_view address;
  std::string_view host;          // UrlHost(address)
  std::string_view hostWithPort;  // UrlHost(address, false, true)
  std::int32_t port;
  std::string_view path;
};

constexpr std::string_view kZeroInside("http://a.com/x\0/y", 17);

const AddressCase kAddressCases[] = {
    // Capitals: the host is lower-cased, the scheme still recognised, the path keeps its case.
    {"HTTP://WWW.Example.COM/Path/A?Q=1", "www.example.com", "www.example.com", 80, "/Path/A?Q=1"},
    {"HTTPS://WWW.EXAMPLE.COM/X", "www.example.com", "www.example.com", 443, "/X"},
    // No scheme.
    {"example.com/a", "example.com", "example.com", 80, "/a"},
    {"example.com:8080/a", "example.com", "example.com:8080", 8080, "/a"},
    {"https://example.com", "example.com", "example.com", 443, "/"},
    {"https://example.com:8443/", "example.com", "example.com:8443", 8443, "/"},
    // The host ends only at a "/", so a query right after it stays part of it.
    {"http://Example.com?q=1&R=2", "example.com?q=1&r=2", "example.com?q=1&r=2", 80, "/"},
    // "http://" only inside the query: none is put in front, and the host is taken after it.
    {"www.a.com/go?u=http://b.com/x", "b.com", "b.com", 80, "/x"},
    // User information becomes part of the host text.
    {"http://user:pass@host.com/a", "user", "user:pass@host.com", 0, "/a"},
    {"http://user:8@host.com:81/a", "user", "user:8@host.com:81", 81, "/a"},
    // The port is read after the last colon: sign, blanks and full-width digits as ToInteger reads them.
    {"host:/a", "host", "host:", 0, "/a"},
    {"host:８０８０/a", "host", "host:８０８０", 8080, "/a"},
    {"host:-5/", "host", "host:-5", -5, "/"},
    {"a:1:2/", "a", "a:1:2", 2, "/"},
    {"", "", "", 80, "/"},
    {"/", "", "", 80, "/"},
    {"HTTPSX", "httpsx", "httpsx", 443, "/"},
    // Two-byte characters are passed over whole, even when their second byte is a capital letter.
    {"http://中文.COM/路径", "中文.com", "中文.com", 80, "/路径"},
    {"http://\x81\x41" "B.com/", "\x81\x41" "b.com", "\x81\x41" "b.com", 80, "/"},
    // A text ends at its first zero byte.
    {kZeroInside, "a.com", "a.com", 80, "/x"},
};

TEST(UrlTest, HostPortAndPath) {
  for (const AddressCase& c : kAddressCases) {
    SCOPED_TRACE(std::string(c.address));
    EXPECT_EQ(UrlHost(c.address), c.host);
    EXPECT_EQ(UrlHost(c.address, false, true), c.hostWithPort);
    EXPECT_EQ(UrlPort(c.address), c.port);
    EXPECT_EQ(UrlPath(c.address), c.path);
  }
}

struct HostFormCase {
  std::string_view address;
  bool rootDomain;
  bool keepPort;
  std::optional<std::int32_t> labelCount;
  std::string_view host;
};

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

const HostFormCase kHostFormCases[] = {
    // Label-count form over w.x.y.z.
    {"w.x.y.z", true, false, 0, "z"},
    {"w.x.y.z", false, false, 0, "y.z"},
    {"w.x.y.z", true, false, 1, "y.z"},
    {"w.x.y.z", false, false, 1, "x.y.z"},
    {"w.x.y.z", true, false, 2, "x.y.z"},
    {"w.x.y.z", false, false, 2, "w.x.y.z"},
    {"w.x.y.z", true, false, 3, "w.x.y.z"},
    {"w.x.y.z", true, false, -1, "z"},
    {"w.x.y.z", true, false, kMin, "z"},
    {"w.x.y.z", true, false, kMax, "w.x.y.z"},
    {"w.x.y.z", false, false, kMax, "w.x.y.z"},
    {"HTTP://W.X.Y.Z/Path", false, false, 0, "y.z"},
    {"https://w.x.y.z/p", true, false, 1, "y.z"},
    {"z", true, false, 0, "z"},
    {"", false, false, 5, ""},
    // The port stays in the text the labels are counted in.
    {"http://w.x.y.z:8080/", false, false, 0, "y.z"},
    {"http://w.x.y.z:8080/", false, true, 0, "y.z:8080"},
    // A dot in the last byte is not counted: the reverse search starts before it.
    {"a.b.c.", true, false, 0, "c."},
    {"a.b.c.", false, false, 0, "b.c."},
    // Every "http://" goes, wherever it stands, then every "https://", before the cut at "/".
    {"http://a.https://b.c/d", true, false, 2, "a.b.c"},
    // Standard form reduced to the root domain.
    {"http://w.x.y.z/", true, false, std::nullopt, "y.z"},
    {"http://a.b.c.d:81/x", true, false, std::nullopt, "c.d"},
    {"http://a.b.c.d:81/x", true, true, std::nullopt, "c.d:81"},
    {"http://localhost/", true, false, std::nullopt, "localhost"},
    {"http://a.b.c./", true, false, std::nullopt, "b.c"},
};

TEST(UrlTest, RootDomainAndLabelCountForms) {
  for (const HostFormCase& c : kHostFormCases) {
    SCOPED_TRACE(std::string(c.address) + " root=" + std::to_string(c.rootDomain) +
                 " keepPort=" + std::to_string(c.keepPort) +
                 " labelCount=" + (c.labelCount ? std::to_string(*c.labelCount) : "none"));
    EXPECT_EQ(UrlHost(c.address, c.rootDomain, c.keepPort, c.labelCount), c.host);
  }
}

TEST(IsWebAddress, SchemesIgnoringCase) {
  struct Case {
    const char* address;
    bool web;
  };
  const Case cases[] = {{"http://a/b.zip", true},  {"HTTPS://a", true}, {"Http://", true},
                        {"", false},               {" http://a", false}, {"ftp://a", false},
                        {"tencent://message", false}, {"https:/a", false}};
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

}  // namespace

}  // namespace plimsar
