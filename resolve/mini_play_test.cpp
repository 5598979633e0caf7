#include "resolve/mini_play.h"

#include <gtest/gtest.h>

#include <string>

#include "resolve/site_rules.h"

namespace plimsar {

namespace {

// UTF-8 bytes of a u8 literal.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Fixture pages are UTF-8; the program's texts are code page 936.
Text Gbk(std::string_view utf8) { return Utf8TextToAnsi(utf8); }

TEST(SiteRules, PlayerAddressesAreConcatenations) {
  EXPECT_EQ(BuildPlayerAddress(kSiteRules[0], "a.b/v.", "t.example"), "http://a.b/v.swf");
  EXPECT_EQ(BuildPlayerAddress(kSiteRules[1], "XY_1", "t.example:81"), "http://t.example:81/v/XY_1/v.swf");
  EXPECT_EQ(BuildPlayerAddress(kSiteRules[2], "http://x/y?a&amp", "t.example"), "http://x/y?a&amp");
  EXPECT_EQ(kSiteRules[0].pattern, "value=\"http://(.*?)swf\" >");
  EXPECT_EQ(kSiteRules[1].pattern, ",icode: '(.*?)' ");
  EXPECT_EQ(kSiteRules[2].pattern, "value=\"(.*?);autoplay=0");
}

TEST(ResolvePlayerAddress, ChineseGroupTextComesBackInCodePage936) {
  SiteRuleObjects rules;
  const std::string page = U8(u8"<p>乐视</p>\n<input value=\"http://h/播放器.swf?t=标题;autoplay=0\">");
  EXPECT_EQ(ResolvePlayerAddress(page, rules, "t"), Gbk(U8(u8"http://h/播放器.swf?t=标题")));
  EXPECT_EQ(ResolvePlayerAddress("", rules, "t"), "");
}

}  // namespace

}  // namespace plimsar
