/*
 * Tests how pages and typed addresses resolve through the site rules. The three built-in rules
 * keep their patterns and order. ResolvePlay tries the rules in order and takes the first one
 * whose built address is a web address. Group text comes back in code page 936. Address rules see
 * the typed address, while page rules see the page. Fixture pages are written in UTF-8, and
 * expected texts go through Utf8TextToAnsi so they compare with results.
 */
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

TEST(SiteRules, BuiltInsKeepTheirPatternsAndOrder) {
  const RuleSet rules = BuiltInRules("t.example:81");
  ASSERT_EQ(rules.size(), 3u);
  // Each group is lazy, so group 1 stops at the first terminator after its opening text.
  EXPECT_EQ(rules[0].pattern, "value=\"http://(.*?)swf\" >");
  EXPECT_EQ(rules[1].pattern, ",icode: '(.*?)' ");
  EXPECT_EQ(rules[2].pattern, "value=\"(.*?);autoplay=0");
  for (const SiteRule& rule : rules) {
    EXPECT_EQ(rule.subject, RuleSubject::kPage);
    EXPECT_EQ(rule.referer, "");
  }
}

// The built-ins build their addresses by plain concatenation of the group
// text; a result that is not a web address is no match, and the next rule is
// tried.
TEST(ResolvePlay, BuiltInRulesOverPages) {
  const RuleSet rules = BuiltInRules("t.example:81");
  struct Case {
    const char* page;
    const char* player;
    const char* rule;
  };
  const Case cases[] = {
      {"<param value=\"http://a.b/v.swf\" >", "http://a.b/v.swf", "优酷"},
      {"<PARAM VALUE=\"HTTP://a.B/v.SWF\" >", "http://a.B/v.swf", "优酷"},
      {"x,icode: 'XY_1' y", "http://t.example:81/v/XY_1/v.swf", "土豆"},
      {"value=\"http://x/y?a&amp;autoplay=0", "http://x/y?a&amp", "乐视"},
      {"value=\"HTTPS://x/y;autoplay=0", "HTTPS://x/y", "乐视"},
      {"value=\"http://h/1swf\" > value=\"http://h/3;autoplay=0", "http://h/1swf", "优酷"},
      {"value=\"http://swf\" >\nvalue=\"http://h/3;autoplay=0", "http://h/3", "乐视"},
      {"value=\"file:///etc/passwd;autoplay=0", "", ""},
      {"value=\"FILE:///etc/passwd;autoplay=0", "", ""},
      {"value=\"data:text/html,<script>alert(1)</script>;autoplay=0", "", ""},
      {"value=\"javascript:alert(1);autoplay=0", "", ""},
      {"value=\"/local/player.swf;autoplay=0", "", ""},
      {"value=\"http://h/\nx;autoplay=0", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // The built-ins are page rules, so the typed address plays no part here, and none of them sets
    // a referer.
    const PlayOutcome outcome = ResolvePlay("http://typed/", c.page, rules);
    EXPECT_EQ(outcome.playerAddress, c.player) << c.page;
    EXPECT_EQ(outcome.ruleName, c.rule) << c.page;
    EXPECT_EQ(outcome.referer, "") << c.page;
  }
}

TEST(ResolvePlay, ChineseGroupTextComesBackInCodePage936) {
  const std::string page = U8(u8"<p>乐视</p>\n<input value=\"http://h/播放器.swf?t=标题;autoplay=0\">");
  EXPECT_EQ(ResolvePlay("", page, BuiltInRules("t")).playerAddress, Gbk(U8(u8"http://h/播放器.swf?t=标题")));
}

TEST(ResolvePlay, AddressRulesSeeTheTypedAddressAndPageRulesThePage) {
  // "$1" inserts group 1, and "$$" gives a single literal $.
  RuleSet rules = {
      {"page", RuleSubject::kPage, "og:video\" content=\"(http[^\"]+)\"", "$1", "http://embedder/"},
      {"address", RuleSubject::kAddress, "^http://v\\.example/(\\w+)$", "https://p.example/e/$1?a=$$", {}},
  };
  PlayOutcome outcome = ResolvePlay("http://v.example/abc", "<meta og:video\" content=\"http://p/1\">", rules);
  EXPECT_EQ(outcome.playerAddress, "http://p/1");
  EXPECT_EQ(outcome.referer, "http://embedder/");
  // The page has no og:video, so the page rule fails. The address rule then builds from the typed
  // address's "abc", not the page's "zzz".
  outcome = ResolvePlay("http://v.example/abc", "http://v.example/zzz", rules);
  EXPECT_EQ(outcome.playerAddress, "https://p.example/e/abc?a=$");
  EXPECT_EQ(outcome.ruleName, "address");
  EXPECT_EQ(outcome.referer, "");
  // The anchored address pattern does not match a file: address, and the page is empty, so nothing
  // resolves.
  EXPECT_EQ(ResolvePlay("file:///v.example/abc", "", rules).playerAddress, "");
}

}  // namespace

}  // namespace plimsar
