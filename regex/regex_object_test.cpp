// The contract of RegexObject, run on every engine of the flavour: natively on
// PCRE2; in the Windows build under Wine on the real VBScript.RegExp component
// and on PCRE2, which takes its place on a Windows without it.
#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "regex/regex_test_pages.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#endif

namespace plimsar {

namespace {

// Runs each case on the engine of the parameter, forced through the test seam.
class RegexObjectTest : public ::testing::TestWithParam<RegexEngineKind> {
 protected:
  void SetUp() override {
    ForceRegexEngineForTesting(GetParam());
    ASSERT_EQ(RegexEngineName(), RegexEngineKindName(GetParam())) << "the engine is not available";
  }
  void TearDown() override {
    ForceRegexEngineForTesting(std::nullopt);
    ForcePcre2InterpreterForTesting(false);
  }

  bool OnPcre2() const { return GetParam() == RegexEngineKind::kPcre2; }
};

#ifdef _WIN32
constexpr RegexEngineKind kEngines[] = {RegexEngineKind::kComponent, RegexEngineKind::kPcre2};
#else
constexpr RegexEngineKind kEngines[] = {RegexEngineKind::kPcre2};
#endif

INSTANTIATE_TEST_SUITE_P(Engines, RegexObjectTest, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<RegexEngineKind>& info) {
                           return info.param == RegexEngineKind::kComponent ? std::string("VBScriptRegExp")
                                                                            : std::string("Pcre2");
                         });

// Mini play runs its rules on a worker: objects made, run and released on a
// thread of their own (which ends afterwards) give the same matches.
TEST_P(RegexObjectTest, ObjectsOnAThreadOfTheirOwn) {
  Text group, second;
  std::thread worker([&] {
    RegexObject first(GetParam());
    first.Create("value=\"(.*?)\"", "<p value=\"one\"> <p value=\"two\">");
    group = first.GetSubmatchText(1, 1);
    RegexObject other(GetParam());
    other.Create("value=\"(.*?)\"", "<p value=\"one\"> <p value=\"two\">");
    second = other.GetSubmatchText(2, 1);
  });
  worker.join();
  EXPECT_EQ(group, "one");
  EXPECT_EQ(second, "two");
}

// Without the seam an object that names no engine gets the component first
// and PCRE2 where it cannot be created; one that names PCRE2 gets PCRE2
// everywhere. The engine expected for the first is the platform's, unless
// PLIMSAR_EXPECTED_REGEX_ENGINE names another (a run with VBScript disabled).
TEST(RegexEngineChoiceTest, ComponentFirstThenPcre2) {
#ifdef _WIN32
  std::string expected = "VBScript.RegExp";
#else
  std::string expected = "PCRE2";
#endif
  if (const char* named = std::getenv("PLIMSAR_EXPECTED_REGEX_ENGINE")) expected = named;
  EXPECT_EQ(RegexEngineName(), expected);
  EXPECT_EQ(RegexEngineName(RegexEngineKind::kPcre2), "PCRE2");
  // Callers see no difference: the site rule finds its group either way.
  for (std::optional<RegexEngineKind> engine : {std::optional<RegexEngineKind>(), std::optional(RegexEngineKind::kPcre2)}) {
    RegexObject regex(engine);
    ASSERT_TRUE(regex.Create("value=\"(.*?);autoplay=0", "<p value=\"http://a/中.swf?id=1&amp;autoplay=0\">"));
    EXPECT_EQ(regex.GetSubmatchText(1, 1), "http://a/中.swf?id=1&amp");
  }
  // The test seam overrides what an object names, both ways.
  ForceRegexEngineForTesting(RegexEngineKind::kComponent);
  EXPECT_EQ(RegexEngineName(RegexEngineKind::kPcre2), expected == "PCRE2" ? "" : "VBScript.RegExp");
  ForceRegexEngineForTesting(RegexEngineKind::kPcre2);
  EXPECT_EQ(RegexEngineName(), "PCRE2");
  ForceRegexEngineForTesting(std::nullopt);
}

#ifdef _WIN32
// An object on PCRE2 is made and used on a thread that never initialised COM,
// as mini play's fetch on a worker thread does, and takes no COM apartment
// there.
TEST(RegexEngineChoiceTest, Pcre2ObjectNeedsNoComOnItsThread) {
  std::string group;
  HRESULT during = S_OK;
  std::thread worker([&] {
    RegexObject regex(RegexEngineKind::kPcre2);
    regex.Create(",icode: '(.*?)' ", "x ,icode: 'Xk3vB9' y");
    // While the object lives the thread is in no apartment.
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    during = CoGetApartmentType(&type, &qualifier);
    group = regex.GetSubmatchText(1, 1);
  });
  worker.join();
  EXPECT_EQ(group, "Xk3vB9");
  EXPECT_EQ(during, CO_E_NOTINITIALIZED);
}
#endif

struct MatchCase {
  const char* name;
  std::string pattern;
  std::string subject;
  int count;                        // GetMatchCount
  std::vector<std::string> texts;   // GetMatchText(1..), as many as listed
};

void ExpectMatches(const MatchCase& c, bool caseSensitive = false, bool multiline = true) {
  SCOPED_TRACE(c.name);
  RegexObject regex;
  ASSERT_TRUE(regex.Create(c.pattern, c.subject, caseSensitive, multiline));
  EXPECT_EQ(regex.GetMatchCount(), c.count);
  for (size_t k = 0; k < c.texts.size(); ++k) {
    EXPECT_EQ(regex.GetMatchText(static_cast<int>(k) + 1), c.texts[k]) << "match " << k + 1;
  }
}

// Group 1 of the first match, as every caller of the program asks for it.
Text FirstGroup(std::string_view pattern, std::string_view subject) {
  RegexObject regex;
  regex.Create(pattern, subject);
  return regex.GetSubmatchText(1, 1);
}

TEST_P(RegexObjectTest, ConstructedObjectGivesEmptyValues) {
  RegexObject regex;
  int position = 7;
  EXPECT_EQ(regex.GetMatchCount(), 0);
  EXPECT_EQ(regex.GetSubmatchCount(), 0);
  EXPECT_EQ(regex.GetPattern(), "");
  EXPECT_EQ(regex.GetMatchText(1, &position), "");
  EXPECT_EQ(position, -1);
  EXPECT_EQ(regex.GetSubmatchText(1, 1), "");
  EXPECT_EQ(regex.Replace("x"), "");
}

TEST_P(RegexObjectTest, DefaultsIgnoreCaseMultilineAndGlobal) {
  ExpectMatches({"ignore case, global", "ab", "AB ab\naB", 3, {"AB", "ab", "aB"}});
  ExpectMatches({"multiline", "^x+$", "xx\nx\r\nxxx", 3, {"xx", "x", "xxx"}});
  ExpectMatches({"case-sensitive", "ab", "AB ab\naB", 1, {"ab"}}, /*caseSensitive=*/true);

  RegexObject first;
  ASSERT_TRUE(first.Create("a", "aaa", false, true, /*global=*/false));
  EXPECT_EQ(first.GetMatchCount(), 1);
}

TEST_P(RegexObjectTest, NoMatchStillCreates) {
  RegexObject regex;
  EXPECT_TRUE(regex.Create("zzz", "abc"));
  EXPECT_EQ(regex.GetMatchCount(), 0);
  EXPECT_EQ(regex.GetSubmatchCount(), 0);
  int position = 7;
  EXPECT_EQ(regex.GetSubmatchText(1, 1, &position), "");
  EXPECT_EQ(position, -1);
}

TEST_P(RegexObjectTest, InvalidPatternFails) {
  for (std::string pattern : {"(a", "a**", "[b"}) {
    SCOPED_TRACE(pattern);
    RegexObject regex;
    EXPECT_FALSE(regex.Create(pattern, "a"));
    EXPECT_EQ(regex.GetMatchCount(), 0);
    EXPECT_EQ(regex.GetMatchText(1), "");
    EXPECT_EQ(regex.Replace("x"), "");
    EXPECT_EQ(regex.GetPattern(), pattern);
  }
}

TEST_P(RegexObjectTest, QuoteEscape) {
  RegexObject escaped;
  ASSERT_TRUE(escaped.Create("a=#引号(.*?)#引号", "b=\"1\" a=\"中x\"", false, true, true, /*quoteEscape=*/true));
  EXPECT_EQ(escaped.GetPattern(), "a=\"(.*?)\"");
  EXPECT_EQ(escaped.GetSubmatchText(1, 1), "中x");

  RegexObject literal;
  ASSERT_TRUE(literal.Create("a=#引号(.*?)#引号", "a=\"q\" a=#引号y#引号"));
  EXPECT_EQ(literal.GetPattern(), "a=#引号(.*?)#引号");
  EXPECT_EQ(literal.GetMatchCount(), 1);
  EXPECT_EQ(literal.GetSubmatchText(1, 1), "y");
}

TEST_P(RegexObjectTest, ChineseTextComesBackByteForByte) {
  RegexObject regex;
  ASSERT_TRUE(regex.Create("中(.*?)文", "前中间隔文后"));
  EXPECT_EQ(regex.GetMatchText(1), "中间隔文");
  EXPECT_EQ(regex.GetSubmatchText(1, 1), "间隔");
  EXPECT_EQ(regex.GetSubmatchCount(), 1);
}

TEST_P(RegexObjectTest, MatchStartPositionIsTheByteOffset) {
  struct Case {
    const char* pattern;
    const char* subject;
    int match;
    int position;
  } cases[] = {
      {"ab", "中ab_ab", 2, 5},
      {"aa", "aaaa", 2, 2},  // not the earlier equal text at 1
      {"ab", "中文abab", 1, 4},
      {"ab", "中文abab", 2, 6},
      {"x", "x", 1, 0},
      {"b", "\x81\x41" "b", 1, 2},  // a two-byte character whose second byte is "A"
      {"ab", "\x81\x20" "ab", 1, 2},  // a lead byte without a valid second byte
      {"ab", "\x80\xFF" "ab", 1, 2},  // single bytes above 127
      {"ab", "中文abab", 3, -1},
      {"ab", "中文abab", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.subject);
    RegexObject regex;
    ASSERT_TRUE(regex.Create(c.pattern, c.subject));
    int position = 99;
    Text text = regex.GetMatchText(c.match, &position);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(text, c.position >= 0 ? Text(c.pattern) : Text());
  }
}

TEST_P(RegexObjectTest, GroupStartPositionIsSearchedFromTheMatchStart) {
  RegexObject regex;
  ASSERT_TRUE(regex.Create("a(.)", "中文aXaY"));
  int position = 99;
  EXPECT_EQ(regex.GetSubmatchText(2, 1, &position), "Y");
  EXPECT_EQ(position, 7);
  EXPECT_EQ(regex.GetSubmatchText(1, 1, &position), "X");
  EXPECT_EQ(position, 5);

  // The group's text is looked for from the start of its match: an equal text
  // earlier in the match is reported.
  ASSERT_TRUE(regex.Create("b(b)", "中abb"));
  EXPECT_EQ(regex.GetSubmatchText(1, 1, &position), "b");
  EXPECT_EQ(position, 3);

  // Missing groups and groups that took no part have no position.
  ASSERT_TRUE(regex.Create("(a)|(b)", "xb"));
  EXPECT_EQ(regex.GetSubmatchCount(), 2);
  EXPECT_EQ(regex.GetSubmatchText(1, 1, &position), "");
  EXPECT_EQ(position, -1);
  EXPECT_EQ(regex.GetSubmatchText(1, 2, &position), "b");
  EXPECT_EQ(position, 1);
  EXPECT_EQ(regex.GetSubmatchText(1, 3, &position), "");
  EXPECT_EQ(position, -1);
  EXPECT_EQ(regex.GetSubmatchText(2, 1, &position), "");
  EXPECT_EQ(position, -1);
}

TEST_P(RegexObjectTest, GroupIndexOutOfRange) {
  RegexObject regex;
  ASSERT_TRUE(regex.Create("a(b)", "ab"));
  EXPECT_EQ(regex.GetSubmatchText(1, 1), "b");
  EXPECT_EQ(regex.GetSubmatchText(1, 2), "");
  EXPECT_EQ(regex.GetSubmatchText(1, 0), "");
  EXPECT_EQ(regex.GetSubmatchText(0, 1), "");
  EXPECT_EQ(regex.GetSubmatchText(2, 1), "");
}

TEST_P(RegexObjectTest, SecondCreateStartsAfresh) {
  RegexObject regex;
  ASSERT_TRUE(regex.Create("(a)(b)", "ab ab ab"));
  ASSERT_EQ(regex.GetMatchCount(), 3);
  ASSERT_TRUE(regex.Create("甲(.)", "x甲乙", /*caseSensitive=*/true, true, /*global=*/false));
  EXPECT_EQ(regex.GetPattern(), "甲(.)");
  EXPECT_EQ(regex.GetMatchCount(), 1);
  EXPECT_EQ(regex.GetSubmatchCount(), 1);
  int position = 99;
  EXPECT_EQ(regex.GetMatchText(1, &position), "甲乙");
  EXPECT_EQ(position, 1);
  EXPECT_EQ(regex.GetSubmatchText(1, 2), "");
  EXPECT_EQ(regex.Replace("[$1]"), "x[乙]");
  EXPECT_FALSE(regex.Create("(", "ab"));
  EXPECT_EQ(regex.GetMatchCount(), 0);
}

TEST_P(RegexObjectTest, CopiesShareTheRunAndOutliveTheOriginal) {
  auto original = std::make_unique<RegexObject>();
  ASSERT_TRUE(original->Create("v=(\\d+)", "v=1 v=22"));
  RegexObject copy(*original);
  RegexObject assigned;
  assigned = *original;
  ASSERT_TRUE(original->Create("x", "y"));
  EXPECT_EQ(original->GetMatchCount(), 0);
  original.reset();

  for (RegexObject* regex : {&copy, &assigned}) {
    EXPECT_EQ(regex->GetMatchCount(), 2);
    int position = 99;
    EXPECT_EQ(regex->GetSubmatchText(2, 1, &position), "22");
    EXPECT_EQ(position, 6);
    EXPECT_EQ(regex->GetPattern(), "v=(\\d+)");
    EXPECT_EQ(regex->Replace("<$1>"), "<1> <22>");
  }
  RegexObject copyOfCopy = copy;
  EXPECT_EQ(copyOfCopy.GetSubmatchText(1, 1), "1");
}

#ifdef _WIN32
// Each object that may use the component, copies included, holds one COM
// initialisation of the thread for its life; none is left once they are all
// gone. An object on PCRE2 takes none: it works on a thread without COM.
TEST_P(RegexObjectTest, ComInitialisationIsBalanced) {
  {
    auto original = std::make_unique<RegexObject>();
    ASSERT_TRUE(original->Create("a", "a"));
    RegexObject copy(*original);
    original.reset();
    HRESULT nested = CoInitialize(nullptr);
    EXPECT_EQ(nested, OnPcre2() ? S_OK : S_FALSE);  // only a component's copy still holds one
    if (SUCCEEDED(nested)) CoUninitialize();
    EXPECT_EQ(copy.GetMatchText(1), "a");
  }
  HRESULT fresh = CoInitialize(nullptr);
  EXPECT_EQ(fresh, S_OK);
  if (SUCCEEDED(fresh)) CoUninitialize();
}
#endif

TEST_P(RegexObjectTest, DotStopsAtLineFeed) {
  // "." never crosses "\n", so a value broken over two lines is not found...
  EXPECT_EQ(FirstGroup("value=\"(.*?)\"", "value=\"ab\ncd\""), "");
  // ...while on a page with CRLF line ends the group stays on its line.
  EXPECT_EQ(FirstGroup("value=\"(.*?)\"", "<p>\r\n<a value=\"ab\">\r\n</p>"), "ab");
  ExpectMatches({"dot", "a.c", "abc a\nc a中c", 2, {"abc", "a中c"}});
}

// Where Wine's VBScript.RegExp departs from the component's documented Windows
// behaviour, the portable engine follows Windows; these cases show it.
TEST_P(RegexObjectTest, PortableEngineFollowsWindows) {
  if (!OnPcre2()) GTEST_SKIP() << "Wine's component departs from Windows here";
  // "." matches every character but "\n" (Wine also stops it at "\r").
  EXPECT_EQ(FirstGroup("a(.*)", "ab\r\nc"), "b\r");
  // After an empty match the search goes on one unit further (Wine loops).
  ExpectMatches({"empty matches", "a*", "baaac", 4, {"", "aaa", "", ""}});
  // Letters beyond ASCII fold too (Wine folds ASCII only).
  ExpectMatches({"greek and full-width", "αＡ", "ΑＡ αａ", 2, {"ΑＡ", "αａ"}});
}

TEST_P(RegexObjectTest, LazyAndGreedyGroups) {
  RegexObject regex;
  ASSERT_TRUE(regex.Create("<(.*?)>", "<a><中>"));
  EXPECT_EQ(regex.GetMatchCount(), 2);
  EXPECT_EQ(regex.GetSubmatchText(1, 1), "a");
  EXPECT_EQ(regex.GetSubmatchText(2, 1), "中");
  ASSERT_TRUE(regex.Create("<(.*)>", "<a><中>"));
  EXPECT_EQ(regex.GetMatchCount(), 1);
  EXPECT_EQ(regex.GetSubmatchText(1, 1), "a><中");
}

TEST_P(RegexObjectTest, IgnoreCaseNextToChineseText) {
  // Letters fold; Chinese characters (whose second byte may be an ASCII letter)
  // match only themselves.
  EXPECT_EQ(FirstGroup("VALUE=\"中文(.*?)\"", "value=\"中文AbC\""), "AbC");
  ExpectMatches({"trail byte A", "a", "\x81\x41" "a", 1, {"a"}});
  ExpectMatches({"trail byte a", "\x81\x61", "\x81\x41\x81\x61", 1, {"\x81\x61"}});
  ExpectMatches({"mixed", "Ab中", "ab中 AB中 ab文", 2, {"ab中", "AB中"}});
}

TEST_P(RegexObjectTest, BackReferences) {
  ExpectMatches({"doubled letter", "(\\w)\\1", "abccdd", 2, {"cc", "dd"}});
  ExpectMatches({"doubled Chinese", "(.)\\1", "好好学习", 1, {"好好"}});
  // A reference to a group that took no part matches the empty text.
  ExpectMatches({"unset group", "(a)?\\1b", "xb", 1, {"b"}});
}

TEST_P(RegexObjectTest, ReplacementTokens) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"(a)(b)?", "xaby a", "[$1|$2]", "x[a|b]y [a|]"},
      {"ab", "xaby", "<$&>", "x<ab>y"},
      {"b", "xaby", "<$`>", "xa<xa>y"},
      {"b", "xaby", "<$'>", "xa<y>y"},
      {"b", "xaby", "<$$>", "xa<$>y"},
      {"b", "xaby", "<$0|$9|$x|$", "xa<$0|$9|$x|$y"},
      {"(b)", "xaby", "<$12|$01>", "xa<b2|b>y"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "<$10|$1>", "<j|a>"},
      {"A", "a中Aa", "乙", "乙中乙乙"},
      {"(中)(文)", "中文中文", "$2$1", "文中文中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.replacement);
    RegexObject regex;
    ASSERT_TRUE(regex.Create(c.pattern, c.subject));
    EXPECT_EQ(regex.Replace(c.replacement), c.result);
  }
  RegexObject first;
  ASSERT_TRUE(first.Create("a", "aaa", false, true, /*global=*/false));
  EXPECT_EQ(first.Replace("b"), "baa");
}

TEST_P(RegexObjectTest, MultilineAnchors) {
  ExpectMatches({"^ after CR and LF", "^x", "x\rx\nx\r\nx y", 4, {"x", "x", "x", "x"}});
  ExpectMatches({"$ before CR and LF", "x$", "y x\rx\nx\r\nx", 4, {"x", "x", "x", "x"}});
  ExpectMatches({"^ one line", "^x", "x\nx", 1, {"x"}}, false, /*multiline=*/false);
  ExpectMatches({"$ one line", "x$", "x\nx", 1, {"x"}}, false, /*multiline=*/false);
  ExpectMatches({"$ before a final LF", "x$", "x\nx\n", 0, {}}, false, /*multiline=*/false);
  RegexObject regex;
  ASSERT_TRUE(regex.Create("x$", "ax\nbx", false, /*multiline=*/false));
  int position = 99;
  regex.GetMatchText(1, &position);
  EXPECT_EQ(position, 4);
}

TEST_P(RegexObjectTest, SiteDownloadAndCountPatternsFindTheirGroup) {
  struct Case {
    const char* pattern;
    const char* page;
    const char* group;
  } cases[] = {
      {"value=\"http://(.*?)swf\" >",
       "<html>\r\n<div class=\"player\">\r\n<embed src=\"x\" />\r\n"
       "<input type=\"text\" value=\"http://player.example.com/player.php/sid/XNDA2/v.swf\" >\r\n"
       "<input value=\"http://other.swf\" >\r\n</div>\r\n</html>",
       "player.example.com/player.php/sid/XNDA2/v."},
      {"value=\"http://(.*?)swf\" >", "<INPUT VALUE=\"HTTP://Player.Example.com/V.SWF\" >",
       "Player.Example.com/V."},
      {",icode: '(.*?)' ",
       "<script>\nvar pageConfig = {\n  iid: 1234 ,icode: 'aB3_xY' ,title: '视频标题'\n};\n</script>", "aB3_xY"},
      {"value=\"(.*?);autoplay=0",
       "<object>\n<param name=\"movie\" value=\"x\" />\n"
       "<param name=\"flashVars\" value=\"http://i7.example.com/swf.swf?id=2113&amp;autoplay=0&amp;w=1\" />\n"
       "</object>",
       "http://i7.example.com/swf.swf?id=2113&amp"},
      {"clearfix\"> <p>(.*?)</p> </div>",
       "<h2 class=\"title content-title\">4120</h2>\n"
       "<div class=\"content clearfix\"> <p>http://dl.example.com/下载/plimsar.exe</p> </div>",
       "http://dl.example.com/下载/plimsar.exe"},
      {"vcnt\">(.*?)次浏览", "<div class=\"share\">\n<span class=\"vcnt\">12,345 次浏览</span>\n</div>",
       "12,345 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FirstGroup(c.pattern, c.page), c.group);
  }
  // Each rule misses on the others' pages.
  EXPECT_EQ(FirstGroup(",icode: '(.*?)' ", cases[0].page), "");
  EXPECT_EQ(FirstGroup("vcnt\">(.*?)次浏览", cases[4].page), "");
}

TEST_P(RegexObjectTest, BigOneLinePage) {
  using namespace regex_test_pages;
  const std::size_t size = 3 * 1024 * 1024;
  for (bool withPlayer : {true, false}) {
    SCOPED_TRACE(withPlayer ? "with player" : "without player");
    const Text page = MakePage(size, Shape::kOneLine, withPlayer);
    ASSERT_EQ(page.find('\n'), Text::npos);
    for (int rule = 0; rule < 3; ++rule) {
      RegexObject regex;
      ASSERT_TRUE(regex.Create(kSiteRules[rule], page));
      Text group = regex.GetSubmatchText(1, 1);
      if (withPlayer && rule == 2) {
        // The lazy group runs from the first value=" to ;autoplay=0.
        EXPECT_GT(group.size(), size * 9 / 10);
        EXPECT_EQ(group.substr(0, kFormValue.size()), kFormValue);
        EXPECT_TRUE(group.ends_with("id=2113389&amp")) << group.substr(group.size() - 20);
      } else {
        EXPECT_EQ(group, "") << "rule " << rule + 1;
      }
    }
  }
}

TEST_P(RegexObjectTest, MultiLinePageFindsThePlayer) {
  using namespace regex_test_pages;
  const Text page = MakePage(1024 * 1024, Shape::kLines, /*withPlayer=*/true);
  RegexObject regex;
  ASSERT_TRUE(regex.Create(kSiteRules[2], page));
  int position = 0;
  EXPECT_EQ(regex.GetSubmatchText(1, 1, &position), kPlayerGroup);
  EXPECT_EQ(position, static_cast<int>(page.find(kPlayerGroup)));
}

// Bounded work: a hostile page gives its result, and a run that cannot end in
// bounded work fails (no match) instead of running for minutes, both with the
// JIT compiler and on the interpreter that runs where the compiler cannot. The
// component's own speed is the platform's business (Wine's takes minutes on
// such lines).
TEST_P(RegexObjectTest, HostilePagesEndWithAResult) {
  if (!OnPcre2()) GTEST_SKIP() << "the component's work is the platform's";
  using namespace regex_test_pages;
  const Text noEnd = MakeValueStartsPage(400 * 1024, false);
  const Text withEnd = MakeValueStartsPage(400 * 1024, true);
  for (bool interpreter : {false, true}) {
    SCOPED_TRACE(interpreter ? "interpreter" : "JIT");
    ForcePcre2InterpreterForTesting(interpreter);
    for (int rule = 0; rule < 3; ++rule) {
      SCOPED_TRACE(rule + 1);
      RegexObject regex;
      // Each start scans the rest of the line: linear work for the JIT, which
      // remembers how far a scan failed; the interpreter's run budget runs out.
      EXPECT_EQ(regex.Create(kSiteRules[rule], noEnd), !(interpreter && rule == 2));
      EXPECT_EQ(regex.GetSubmatchText(1, 1), "");
      // With the end text the first start finds it: from the first value=" to
      // the end text, all of the line but its two ends.
      ASSERT_TRUE(regex.Create(kSiteRules[rule], withEnd));
      EXPECT_EQ(regex.GetSubmatchText(1, 1), rule == 2 ? withEnd.substr(7, withEnd.size() - 7 - 11) : "");
    }
    // Backtracking that doubles with every letter: 2^40 ways to fail.
    RegexObject exponential;
    EXPECT_FALSE(exponential.Create("(a+)+b", Text(40, 'a') + "cb"));
    EXPECT_EQ(exponential.GetMatchCount(), 0);
  }
  // A group repeated 100,000 times deep needs more JIT stack than a run gets.
  ForcePcre2InterpreterForTesting(false);
  Text pairs;
  for (int k = 0; k < 50'000; ++k) pairs += "ab";
  RegexObject deep;
  EXPECT_FALSE(deep.Create("(a|b)*c", pairs + "c"));
  EXPECT_EQ(deep.GetSubmatchText(1, 1), "");
}

TEST_P(RegexObjectTest, Utf16Conversions) {
  EXPECT_EQ(GbkToUtf16Bytes("中a"), (Bytes{0x2D, 0x4E, 0x61, 0x00, 0x00, 0x00}));
  EXPECT_EQ(GbkToUtf16Bytes(""), (Bytes{0x00, 0x00}));
  EXPECT_EQ(GbkToUtf16Bytes(std::string_view()), Bytes());
  EXPECT_EQ(Utf16BytesToGbkText(Bytes{0x2D, 0x4E, 0x61, 0x00, 0x00, 0x00, 0x62, 0x00}), "中a");
  EXPECT_EQ(Utf16BytesToGbkText(Bytes{0x61, 0x00, 0x62}), "a");
  EXPECT_EQ(Utf16BytesToGbkText(Bytes{}), "");
  EXPECT_EQ(Utf16BytesToGbkText(GbkToUtf16Bytes("乙b丙")), "乙b丙");
  // The composite check: e followed by a combining acute accent is written as é.
  EXPECT_EQ(Utf16BytesToGbkText(Bytes{0x65, 0x00, 0x01, 0x03}), "\xA8\xA6");
}

}  // namespace

}  // namespace plimsar
