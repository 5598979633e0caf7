/*
 * Exercises the rules-file parser and the site-rule helpers through their public calls. ParseRules
 * takes the whole file text and returns two lists, the rules it accepted and the errors it found,
 * each error with a line number and a message. The tests check both lists together, so one run
 * shows a bad rule's error and whether a later good rule survived it. The template and address
 * tests run tables of inputs through FillPlayerTemplate, IsValidPlayerTemplate and IsPlayerAddress
 * and compare each result.
 */
#include "resolve/rules_file.h"

#include <gtest/gtest.h>

#include <string>

#include "resolve/site_rules.h"

namespace plimsar {

namespace {

// UTF-8 bytes of a u8 literal.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The first rule matches on the typed address and carries a referer; the second matches on the
// page and has none, so both subject kinds are covered and a missing referer must come back empty.
// Single-quoted TOML strings keep backslashes as written, which is why the expected pattern
// doubles them only for C++.
TEST(RulesFile, GoodRulesComeBackInFileOrderAndCodePage936) {
  const ParsedRules parsed = ParseRules(U8(u8R"toml(
[[rule]]
name = "优酷"
address = '^https?://v\.youku\.com/v_show/id_([0-9A-Za-z=_-]+)\.html'
player = 'https://player.youku.com/embed/$1'
referer = 'https://v.youku.com/'

[[rule]]
name = "我的网站"
page = '<meta property="og:video" content="(http[^"]+)"'
player = '$1'
)toml"));
  // The streamed message is evaluated only when the assertion fails, that is when errors is
  // non-empty, so reading errors[0] there stays in range.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].what;
  ASSERT_EQ(parsed.rules.size(), 2u);
  EXPECT_EQ(parsed.rules[0].name, "优酷");
  EXPECT_EQ(parsed.rules[0].subject, RuleSubject::kAddress);
  EXPECT_EQ(parsed.rules[0].pattern, "^https?://v\\.youku\\.com/v_show/id_([0-9A-Za-z=_-]+)\\.html");
  EXPECT_EQ(parsed.rules[0].player, "https://player.youku.com/embed/$1");
  EXPECT_EQ(parsed.rules[0].referer, "https://v.youku.com/");
  EXPECT_EQ(parsed.rules[1].name, "我的网站");
  EXPECT_EQ(parsed.rules[1].subject, RuleSubject::kPage);
  EXPECT_EQ(parsed.rules[1].referer, "");
  // Empty text is a valid file: no rules and no errors.
  EXPECT_TRUE(ParseRules("").rules.empty());
  EXPECT_TRUE(ParseRules("").errors.empty());
}

// Each kind of mistake, with the line it is reported on. The good rule after
// the bad one always counts, except when the file does not parse at all.
TEST(RulesFile, EveryMistakeNamesItsLine) {
  // Appended after every bad case. Its pattern has a group 1 and its template uses it, so the
  // parser accepts it, and finding it in rules shows that one bad rule does not discard the
  // others.
  const std::string good = "\n[[rule]]\nname = 'ok'\naddress = '^x(y)'\nplayer = 'http://p/$1'\n";
  struct Case {
    const char* text;
    int line;
    const char* says;  // a piece of the message
    // False when the text is not valid TOML at all; then nothing is accepted, not even the good
    // rule.
    bool fileParses;
  };
  const Case cases[] = {
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\nplayer = 'http://p/$1'\nplayr = 'typo'\n", 5, "playr", true},
      {"[[rule]]\nname = 'a'\nplayer = 'http://p/$1'\n", 1, "page 或 address", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\n", 1, "player", true},
      {"[[rule]]\npage = 'x(y)'\nplayer = 'http://p/$1'\n", 1, "name", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\naddress = 'x(y)'\nplayer = '$1'\n", 1, "只能有一个", true},
      {"[[rule]]\nname = 'a'\n\npage = 'x(y'\nplayer = '$1'\n", 4, "正则表达式", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\nplayer = 'http://p/$0'\n", 4, "$1", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\nplayer = 'http://p/$'\n", 4, "$1", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)'\nplayer = '$1'\nreferer = 'file:///r'\n", 5, "referer", true},
      {"[[rule]]\nname = 3\npage = 'x(y)'\nplayer = '$1'\n", 2, "字符串", true},
      {"rules = 1\n", 1, "rules", true},
      {"[[rule]]\nname = 'a'\npage = 'x(y)\n", 3, "无法解析", false},
      {"\n\n[[rule]\n", 3, "无法解析", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedRules parsed = ParseRules(c.text + good);
    // Each case holds exactly one mistake, so exactly one error is expected.
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0].line, c.line);
    EXPECT_NE(parsed.errors[0].what.find(c.says), Text::npos) << parsed.errors[0].what;
    // ASSERT rather than EXPECT, so rules[0] is never read from an empty list.
    ASSERT_EQ(parsed.rules.size(), c.fileParses ? 1u : 0u);
    if (c.fileParses) {
      EXPECT_EQ(parsed.rules[0].name, "ok");
    }
  }
}

TEST(PlayerTemplate, FillsGroupsAndDollars) {
  // Group 1 yields "ab" and group 2 yields the text "$2", to show that a group's text is copied as
  // it is and not scanned again. Every other group is empty.
  const auto groups = [](int n) { return n == 1 ? Text("ab") : n == 2 ? Text("$2") : Text(); };
  struct Case {
    const char* pattern;
    const char* filled;
  };
  // "$12" reads only one digit: group 1, then a plain 2, giving "ab2". "$9/" gives "/" because
  // group 9 is empty here. "a$$$1" becomes a, then $$ → $, then $1 → ab, giving "a$ab".
  const Case cases[] = {
      {"http://$1swf", "http://abswf"},   {"$1$2", "ab$2"},   {"$$1", "$1"},    {"a$$$1", "a$ab"},
      {"$12", "ab2"},                     {"$9/", "/"},       {"plain", "plain"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillPlayerTemplate(c.pattern, groups), c.filled) << c.pattern;
  for (const char* good : {"http://x/$1", "$$", "$1$9", "none"}) EXPECT_TRUE(IsValidPlayerTemplate(good)) << good;
  // "$" and "$$$" each end in a dollar sign with nothing after it. "$0" and "$a" use a character
  // that is neither a digit 1–9 nor "$". "a$ b" puts a blank after "$".
  for (const char* bad : {"$", "x$0", "$a", "$$$", "a$ b"}) EXPECT_FALSE(IsValidPlayerTemplate(bad)) << bad;
}

TEST(PlayerAddressScheme, OnlyWebAddressesCount) {
  for (const char* web : {"http://h/x.swf", "https://h", "HTTP://H/", "Https://h:81/p?q", "http://127.0.0.1:9/v"})
    EXPECT_TRUE(IsPlayerAddress(web)) << web;
  for (const char* other :
       {"file:///etc/passwd", "FILE:///etc/passwd", "data:text/html,<script>x()</script>", "javascript:alert(1)",
        "about:blank", "ftp://h/x", " http://h/", "http:/h", "http://", "http:///etc/passwd", "https://\\\\h\\x",
        "//h/x", "h/x.swf", "", "view-source:http://h/", "http//h"})
    EXPECT_FALSE(IsPlayerAddress(other)) << other;
}

}  // namespace

}  // namespace plimsar
