/*
 * Checks that an address and a type containing markup come out as text in both pages, that an
 * ampersand in the iframe address is escaped, and that the notice page names the address, the type
 * and its message.
 */
#include "ui/player_pages.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace ui {

namespace {

TEST(PlayerPages, AddressesStayTextInsideThePages) {
  EXPECT_EQ(HtmlEscaped("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
  // Closes the src attribute and opens a script element, so any unescaped splice would leave
  // <script> in the page.
  const std::string hostile = "http://h/\"><script>alert(1)</script>";
  for (const std::string& page : {EmbeddingPageHtml(hostile), CannotShowPageHtml(hostile, "x/<y>")}) {
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<y>"), std::string::npos) << page;
  }
  EXPECT_NE(EmbeddingPageHtml("http://p/e?a=1&b=2").find("<iframe src=\"http://p/e?a=1&amp;b=2\""), std::string::npos);
  const std::string cannot = CannotShowPageHtml("http://p/v.swf", "application/x-shockwave-flash");
  EXPECT_NE(cannot.find("http://p/v.swf"), std::string::npos);
  EXPECT_NE(cannot.find("application/x-shockwave-flash"), std::string::npos);
  EXPECT_NE(cannot.find(reinterpret_cast<const char*>(u8"无法播放")), std::string::npos);
}

}  // namespace

}  // namespace ui

}  // namespace plimsar
