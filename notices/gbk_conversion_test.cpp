/*
 * Tests that ConvertUtf8ToGbk converts a whole valid buffer and keeps zero bytes, and that it
 * gives empty bytes for any malformed UTF-8 or any character GBK lacks. It checks this on a table
 * of short cases and on a large repeated page.
 */
#include "notices/gbk_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace plimsar {

namespace {

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A row whose expected GBK is empty expects the conversion to fail; the empty-input row gives
// empty output in the same way.
struct Case {
  const char* what;
  std::string utf8;
  std::string gbk;  // empty: the conversion fails as a whole
};

TEST(ConvertUtf8ToGbk, WholeBufferOrNothing) {
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii", "http://a.b/c?d=1", "http://a.b/c?d=1"},
      {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
      {"full-width comma", "a\xEF\xBC\x8C" "b", "a\xA3\xAC" "b"},
      {"zero byte kept", std::string("a\0\xE4\xB8\xAD", 5), std::string("a\0\xD6\xD0", 4)},
      {"stray continuation byte", "\xE4\xB8\xAD\x80", ""},
      {"invalid byte FF", "abc\xFF", ""},
      {"truncated sequence at the end", "\xE4\xB8\xAD\xE6\x96", ""},
      {"truncated sequence inside", "\xE4\xB8 ok", ""},
      {"overlong slash", "\xC0\xAF", ""},
      {"encoded surrogate", "\xED\xA0\x80", ""},
      {"emoji GBK lacks", "ok \xF0\x9F\x98\x80", ""},
      {"Thai letter GBK lacks", "\xE0\xB8\x81", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertUtf8ToGbk(B(c.utf8)), B(c.gbk)) << c.what;
  }
}

TEST(ConvertUtf8ToGbk, LargeMixedPage) {
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 20000; ++i) {
    utf8 += "<p>\xE8\xA7\x86\xE9\xA2\x91 x</p>";  // 视频
    gbk += "<p>\xCA\xD3\xC6\xB5 x</p>";
  }
  EXPECT_EQ(ConvertUtf8ToGbk(B(utf8)), B(gbk));
  // One invalid byte after 20000 good blocks must empty the whole result, not just cut it short.
  utf8 += "\xFE";
  EXPECT_TRUE(ConvertUtf8ToGbk(B(utf8)).empty());
}

}  // namespace

}  // namespace plimsar
