// Runs in both flavours: against the Windows conversions under Wine, and
// against the native codec.
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plimsar {

namespace {

using namespace std::string_literals;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(CodepageTest, KnownConversions) {
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "\xD6\xD0"), u"中");
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"中"), "\xD6\xD0");
  EXPECT_EQ(ToUtf16(CodePage::kUtf8, "\xE4\xB8\xAD"), u"中");
  EXPECT_EQ(FromUtf16(CodePage::kUtf8, u"中"), "\xE4\xB8\xAD");
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "关于 abc"), u"关于 abc");
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "\x80"), u"\u20AC");
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"\u20AC"), "\x80");
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "\xA1\xA1"), u"\u3000");
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "\xAA\xA1"), u"\uE000");  // user-defined area
  EXPECT_EQ(ToUtf16(CodePage::kGbk, "a\0b"s), u"a\0b"s);
  EXPECT_EQ(ToUtf16(CodePage::kUtf8, U8(u8"😀")), u"😀");
  EXPECT_EQ(FromUtf16(CodePage::kUtf8, u"😀"), U8(u8"😀"));
  EXPECT_EQ(ToUtf16(CodePage::kGbk, ""), u"");
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u""), "");
  EXPECT_EQ(ToUtf16Strict(CodePage::kUtf8, ""), std::optional<std::u16string>(u""));
}

TEST(CodepageTest, BadInputGivesReplacementAndDefaultCharacters) {
  const struct {
    CodePage codePage;
    std::string bytes;
    std::u16string units;
  } decodes[] = {
      {CodePage::kGbk, "\x81", u"?"},             // lone lead byte
      {CodePage::kGbk, "a\xD6", u"a?"},
      {CodePage::kGbk, "\x81\x20", u"?"},         // lead byte and a trail byte outside the table
      {CodePage::kGbk, "\xA2\x7Fz", u"?z"},       // trail byte 0x7F: no character
      {CodePage::kGbk, "\x81\0a"s, u"?\0a"s},     // the zero byte stays
      {CodePage::kGbk, "\xFF", u"\uF8F5"},
      {CodePage::kUtf8, "\xC0\x80", u"\uFFFD\uFFFD"},              // overlong
      {CodePage::kUtf8, "\xED\xA0\x80", u"\uFFFD\uFFFD"},          // an encoded surrogate
      {CodePage::kUtf8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF: F4 90 is one
      {CodePage::kUtf8, "\xE4\xB8z", u"\uFFFDz"},
      {CodePage::kUtf8, "z\xE4\xB8", u"z\uFFFD"},                  // truncated at the end
      {CodePage::kUtf8, "\xE0\x41", u"\uFFFD"},                    // the end swallows what follows
      {CodePage::kUtf8, "\xF5\xFF", u"\uFFFD\uFFFD"},
  };
  for (const auto& d : decodes) {
    EXPECT_EQ(ToUtf16(d.codePage, d.bytes), d.units) << d.bytes;
    EXPECT_EQ(ToUtf16Strict(d.codePage, d.bytes), std::nullopt) << d.bytes;
  }
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"😀"), "??");
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"\u00E9\u00A5\u0100"), "\xA8\xA6\xA3\xA4\xA8\xA1");  // incl. best fit
  EXPECT_EQ(FromUtf16Strict(CodePage::kGbk, u"\u00A5"), std::optional<std::string>("\xA3\xA4"));
  EXPECT_EQ(FromUtf16Strict(CodePage::kGbk, u"a\u0E01"), std::nullopt);
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"a\u0E01"), "a?");
  EXPECT_EQ(FromUtf16(CodePage::kUtf8, u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(FromUtf16Strict(CodePage::kUtf8, u"a\xDC00"), std::nullopt);
}

TEST(CodepageTest, CompositeCheckComposesWhatTheCodePageCanWrite) {
  EXPECT_EQ(FromUtf16CompositeCheck(u"e\u0301x"), "\xA8\xA6x");
  EXPECT_EQ(FromUtf16(CodePage::kGbk, u"e\u0301x"), "e?x");
  EXPECT_EQ(FromUtf16CompositeCheck(u"\u304B\u3099"), "\xA4\xAC");  // が
  EXPECT_EQ(FromUtf16CompositeCheck(u"\u4E2D\u0301"), "\xD6\xD0?");  // no composition
  EXPECT_EQ(FromUtf16CompositeCheck(u"中文"), "中文");
}

TEST(CodepageTest, RoundTrips) {
  // Every two-byte code that decodes to a character encodes back to itself,
  // except where code page 936 holds a character twice.
  int pairs = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const auto units = ToUtf16Strict(CodePage::kGbk, code);
      if (!units.has_value()) continue;
      ASSERT_EQ(units->size(), 1u);
      EXPECT_EQ(FromUtf16(CodePage::kGbk, *units), code) << lead << " " << trail;
      ++pairs;
    }
  }
  EXPECT_GT(pairs, 21000);  // GBK's 21886 codes plus the user-defined areas, less the undefined
  // Every code unit that is no surrogate goes through UTF-8 and back.
  for (int u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::u16string unit(1, static_cast<char16_t>(u));
    ASSERT_EQ(ToUtf16(CodePage::kUtf8, FromUtf16(CodePage::kUtf8, unit)), unit) << u;
  }
}

TEST(CodepageTest, LongInputsAcrossBlockBoundaries) {
  // Characters that straddle every position around 4096 and 8192 bytes (the
  // results are compared whole, and only the position is shown on failure).
  for (std::size_t k : {4080u, 4093u, 4094u, 4095u, 4096u, 4097u, 8190u, 8191u, 8192u}) {
    const std::string a(k, 'a');
    const std::u16string units(k, u'a');
    EXPECT_TRUE(ToUtf16(CodePage::kGbk, a + "中文\xA1\xA1" "b\x81") == units + u"中文\u3000b?") << k;
    EXPECT_TRUE(ToUtf16(CodePage::kUtf8, a + U8(u8"中😀é") + "\xE4\xB8") == units + u"中😀é\uFFFD") << k;
    EXPECT_TRUE(Utf8ToGbk(a + U8(u8"中😀é") + "\xE4\xB8") == a + "中??\xA8\xA6?") << k;
    EXPECT_TRUE(FromUtf16(CodePage::kGbk, units + u"中é\u0E01") == a + "中\xA8\xA6?") << k;
    EXPECT_TRUE(FromUtf16(CodePage::kGbk, u"中" + units + u"é") == "中" + a + "\xA8\xA6") << k;
  }
}

TEST(CodepageTest, Utf8ToGbkIsTheTwoStepConversion) {
  const std::string inputs[] = {
      "", "ascii only", U8(u8"中文 and ascii, é, ¥, 😀, €"), "\xE4\xB8", "\x80\xC0\x80\xED\xA0\x80",
      "a\0\xE4\xB8\xAD"s, "\xF0\x9F\x98", "\xEF\xBF\xBD",
  };
  for (const auto& input : inputs) {
    EXPECT_EQ(Utf8ToGbk(input), FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, input))) << input;
  }
  EXPECT_EQ(Utf8ToGbk(U8(u8"中文")), "中文");
}

TEST(CodepageTest, Utf8TextToGbkEndsAtTheFirstZeroByte) {
  const std::string inputs[] = {
      "", "abc", "a\0b"s, "\0"s, "\xE4\0\xB8\xAD"s, "\xE4\xB8\0\xAD"s, "\xF0\x9F\0\x80"s, "\xF0\0"s,
      "\xC3\0"s, std::string(15, 'x') + "\xE4\xB8\0"s + "\xE4\xB8\xAD", std::string(40, 'x') + "\0"s + "y",
      std::string(4094, 'x') + "\xE4\xB8\0\xAD"s, U8(u8"中文") + "\0"s + U8(u8"中"),
  };
  for (const auto& input : inputs) {
    const std::string text = input.substr(0, input.find('\0'));
    EXPECT_TRUE(Utf8TextToGbk(input) == Utf8ToGbk(text)) << input.size();
  }
}

}  // namespace

}  // namespace plimsar
