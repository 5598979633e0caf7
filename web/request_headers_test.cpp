/*
 * Tests the header helpers. Adding keeps an existing header of any case, replacing moves a header
 * to the end, and an empty value removes it. A caller's block replaces headers by name and skips
 * nameless lines, and Basic credentials are padded as in Base64.
 */
#include "web/request_headers.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace {

TEST(RequestHeadersTest, ReplacingMovesAHeaderToTheEnd) {
  HeaderList headers = {{"Host", "a"}, {"User-Agent", "x"}};
  AddHeaderIfNew(headers, "host", "b");  // there already, any case: kept as it was
  AddHeaderIfNew(headers, "Accept", "*/*");
  EXPECT_EQ(headers, (HeaderList{{"Host", "a"}, {"User-Agent", "x"}, {"Accept", "*/*"}}));
  ReplaceHeader(headers, "HOST", "b");
  EXPECT_EQ(headers, (HeaderList{{"User-Agent", "x"}, {"Accept", "*/*"}, {"HOST", "b"}}));
  ReplaceHeader(headers, "accept", "");  // an empty value removes it
  EXPECT_EQ(headers, (HeaderList{{"User-Agent", "x"}, {"HOST", "b"}}));
  EXPECT_EQ(HeaderIndex(headers, "user-agent"), 0);
  EXPECT_EQ(HeaderIndex(headers, "Cookie"), -1);
}

TEST(RequestHeadersTest, CallerLinesReplaceByName) {
  HeaderList headers = {{"Host", "h"}, {"User-Agent", "default"}};
  // The block mixes CRLF, a bare LF and a doubled CR, and it has a line with no colon and one with
  // an empty name. The later "accept" line wins over "Accept".
  AddCallerHeaderLines(headers, "user-agent:  Mine \r\nno colon here\n: nameless\r\rAccept: a\r\naccept: b");
  EXPECT_EQ(headers, (HeaderList{{"Host", "h"}, {"user-agent", "Mine"}, {"accept", "b"}}));
}

TEST(RequestHeadersTest, TrimsAndComparesLikeHeaders) {
  EXPECT_EQ(TrimHeaderBlanks(" \tvalue \t\r\n"), "value");
  EXPECT_EQ(TrimHeaderBlanks("\r\nkept"), "\r\nkept");  // line breaks go from the end only
  EXPECT_TRUE(EqualsIgnoringCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(EqualsIgnoringCase("Content-Length", "Content-Lengt"));
}

TEST(RequestHeadersTest, BasicAuthorizationPadsLikeBase64) {
  EXPECT_EQ(BasicAuthorization("user", "pw"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(BasicAuthorization("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(BasicAuthorization("ab", "c"), "Basic YWI6Yw==");
  EXPECT_EQ(BasicAuthorization("abc", "de"), "Basic YWJjOmRl");
  // An empty user and password still encode the single colon.
  EXPECT_EQ(BasicAuthorization("", ""), "Basic Og==");
}

}  // namespace

}  // namespace plimsar
