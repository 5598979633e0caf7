#include "web/cookie_jar.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plimsar {

namespace {

constexpr std::time_t kNow = 1700000000;

// Knows two dates only: enough to tell a past Expires from a future one.
std::time_t ReadDate(const char* date) {
  if (std::strcmp(date, "past") == 0) return kNow - 10;
  if (std::strcmp(date, "future") == 0) return kNow + 10;
  return -1;
}

TEST(CookieJarTest, ChoosesByDomainPathAndSecurity) {
  CookieJar jar;
  jar.Take("host=1", "www.a.com", "/dir/page?q=1", kNow, ReadDate);  // path /dir, this host only
  jar.Take("wide=2; Domain=.A.com; Path=/", "www.a.com", "/", kNow, ReadDate);
  jar.Take("safe=3; secure; path=/", "www.a.com", "/", kNow, ReadDate);
  jar.Take("foreign=4; domain=b.com", "www.a.com", "/", kNow, ReadDate);  // not this host's: ignored
  jar.Take("novalue", "www.a.com", "/", kNow, ReadDate);
  jar.Take("=empty name", "www.a.com", "/", kNow, ReadDate);

  EXPECT_EQ(jar.For("www.a.com", "/dir/x", false, kNow), "host=1; wide=2");  // longer path first
  EXPECT_EQ(jar.For("www.a.com", "/dir/x", true, kNow), "host=1; wide=2; safe=3");
  EXPECT_EQ(jar.For("www.a.com", "/directory", false, kNow), "wide=2");
  EXPECT_EQ(jar.For("img.a.com", "/dir/x", false, kNow), "wide=2");
  EXPECT_EQ(jar.For("a.com", "/", false, kNow), "wide=2");
  EXPECT_EQ(jar.For("xa.com", "/", false, kNow), "");
  EXPECT_EQ(jar.For("b.com", "/", false, kNow), "");
}

TEST(CookieJarTest, ReplacesAndExpires) {
  CookieJar jar;
  jar.Take("a=1", "h", "/", kNow, ReadDate);
  jar.Take("a=2", "h", "/", kNow, ReadDate);  // same name, domain and path: replaced
  jar.Take("b=1; Max-Age=5", "h", "/", kNow, ReadDate);
  jar.Take("c=1; expires=future", "h", "/", kNow, ReadDate);
  jar.Take("d=1; expires=unreadable", "h", "/", kNow, ReadDate);  // stays a session cookie
  EXPECT_EQ(jar.For("h", "/", false, kNow), "a=2; b=1; c=1; d=1");
  EXPECT_EQ(jar.For("h", "/", false, kNow + 20), "a=2; d=1");
  jar.Take("a=x; Max-Age=0", "h", "/", kNow, ReadDate);
  jar.Take("d=x; expires=past", "h", "/", kNow, ReadDate);
  EXPECT_EQ(jar.For("h", "/", false, kNow), "b=1; c=1");
}

}  // namespace

}  // namespace plimsar
