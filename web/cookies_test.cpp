/*
 * Table-driven tests of the cookie-list helpers. Both MergeCookies arguments are in/out, so each
 * case checks three things: the returned list, oldCookies overwritten with it, and newCookies
 * after its spaces are removed. The other tests cover name extraction, first-match lookup and how
 * JoinUnique handles empty pieces.
 */
#include "web/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace plimsar {

namespace {

struct MergeCase {
  std::string_view oldCookies;
  std::string_view newCookies;
  std::string_view merged;
  std::string_view newAfter;
};

// First case: the new "b=3; c=4" comes first, the old "b=2" is dropped because "b" is taken, and
// "a=1" follows.
const MergeCase kMergeCases[] = {
    {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3;c=4"},
    {"a=1; b=2", "b=deleted", "a=1", "b=deleted"},
    {"", "", "", ""},
    {"a=1; a=5", "", "a=1", ""},
    {"", "x=1; x=1", "x=1", "x=1;x=1"},
    {"", "x=1; x=2", "x=1; x=2", "x=1;x=2"},
    {"a=1;", "", "a=1", ""},
    // The empty entry has the empty name and is carried over like any other.
    {"a=1;;b=2", "", "a=1; ; b=2", ""},
    // Spaces, full-width ones too, are removed everywhere, values included.
    {"a = x y;　b=2　", "c=中 文", "c=中文; a=xy; b=2", "c=中文"},
    // An old entry ending in "=deleted" is dropped as well.
    {"a=deleted; b=1", "", "b=1", ""},
    {"a=1", "a=1; b=2", "a=1; b=2", "a=1;b=2"},
    // An entry without "=" is its own name.
    {"flag; a=1", "flag=2", "flag=2; a=1", "flag=2"},
    {"a=1; b=2", "=deleted", "a=1; b=2", "=deleted"},
};

TEST(CookiesTest, MergeCookies) {
  for (const MergeCase& c : kMergeCases) {
    // One test loops over all cases, so the trace names the inputs of whichever case fails.
    SCOPED_TRACE("old \"" + std::string(c.oldCookies) + "\" new \"" + std::string(c.newCookies) + "\"");
    Text oldCookies(c.oldCookies);
    Text newCookies(c.newCookies);
    const Text result = MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(result, c.merged);
    EXPECT_EQ(oldCookies, c.merged);
    EXPECT_EQ(newCookies, c.newAfter);
  }
}

TEST(CookiesTest, CookieName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a=1", "a"}, {" na me =v", "na me"}, {"flag", "flag"}, {"　flag　", "flag"},
      {"=v", ""},   {"a==b", "a"},          {"", ""},
  };
  for (const auto& [entry, name] : cases) EXPECT_EQ(CookieName(entry), name) << entry;
}

TEST(CookiesTest, HasCookieNameAndIndexOfText) {
  // The repeated "a=1" shows that IndexOfText returns the first match; "=x" supplies the empty
  // name.
  const std::vector<Text> list = {"a=1", "b", "=x", "a=1"};
  EXPECT_TRUE(HasCookieName(list, "a"));
  EXPECT_TRUE(HasCookieName(list, "b"));
  EXPECT_TRUE(HasCookieName(list, ""));
  // A whole entry is not a name: names are compared only with names.
  EXPECT_FALSE(HasCookieName(list, "a=1"));
  EXPECT_FALSE(HasCookieName({}, ""));

  EXPECT_EQ(IndexOfText(list, "a=1"), 1);
  EXPECT_EQ(IndexOfText(list, "b"), 2);
  EXPECT_EQ(IndexOfText(list, "B"), -1);
  EXPECT_EQ(IndexOfText({}, ""), -1);
}

TEST(CookiesTest, JoinUnique) {
  // "x,,x," splits into "x", "", "x", ""; keeping first occurrences joins "x,,", and cutting the
  // final "," leaves "x,".
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"a; b; a; c; b", "; ", "a; b; c"},
      {"x,,x,", ",", "x,"},
      {"", "; ", ""},
      {"aa", "", "aa"},
  };
  for (const auto& [text, separator, joined] : cases) {
    EXPECT_EQ(JoinUnique(text, separator), joined) << text << " on " << separator;
  }
}

}  // namespace

}  // namespace plimsar
