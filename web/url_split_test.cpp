#include "web/url_split.h"

#include <gtest/gtest.h>

#include <string>

namespace plimsar {

namespace {

std::string Shown(const std::optional<UrlParts>& p) {
  if (!p) return "none";
  std::string s = std::string(p->secure ? "https " : "http ") + p->host + " " + std::to_string(p->port) + " [" +
                  p->path + "]";
  if (p->userName) s += " user=" + *p->userName;
  if (p->password) s += " password=" + *p->password;
  return s;
}

TEST(UrlSplitTest, SplitsLikeWinINet) {
  struct Case {
    const char* address;
    const char* parts;
  };
  const Case cases[] = {
      {"http://host/a/b?c=1", "http host 80 [/a/b?c=1]"},
      {"HTTPS://Host:8443", "https Host 8443 []"},
      {"http://host?q", "http host 80 [/?q]"},
      {"http://u:p@host:81/x", "http host 81 [/x] user=u password=p"},
      {"http://u@host/", "http host 80 [/] user=u"},
      {"http://[::1]:8080/v6", "http ::1 8080 [/v6]"},
      {"ftp://host/", "none"},
      {"host/a", "none"},
      {"http:///a", "none"},
      {"http://host:0/", "none"},
      {"http://host:65536/", "none"},
      {"http://host:8o/", "none"},
      {"", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Shown(SplitUrl(c.address)), c.parts);
  }
}

TEST(UrlSplitTest, ResolvesLocationsAgainstTheRequest) {
  std::optional<UrlParts> base = SplitUrl("http://me:pw@host:81/dir/page?q=1");
  ASSERT_TRUE(base);
  struct Case {
    const char* location;
    const char* parts;
  };
  const Case cases[] = {
      {"/here", "http host 81 [/here]"},
      {"there?x=2#frag", "http host 81 [/dir/there?x=2]"},
      {"?only", "http host 81 [/dir/page?only]"},
      {"//other:82/p", "http other 82 [/p]"},
      {"https://secure/s", "https secure 443 [/s]"},
      {"  /trimmed ", "http host 81 [/trimmed]"},
      {"", "http host 81 [/dir/page?q=1]"},
      {"mailto://x", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(Shown(ResolveLocation(*base, c.location)), c.parts);
  }
}

TEST(UrlSplitTest, CanonicalObjectNames) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"", "/"},
      {"/a/./b/../c", "/a/c"},
      {"/a/b/..", "/a/"},
      {"/../../x", "/x"},
      {"/a b\tc\x7f", "/a%20b%09c%7F"},
      {"/p/../q?x=/../ y", "/q?x=/../%20y"},
      {"/keep//double", "/keep//double"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CanonicalObjectName(c.path), c.name);
  }
}

}  // namespace

}  // namespace plimsar
