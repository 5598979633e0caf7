/*
 * Tests the text helpers, which work on narrow byte strings in code page 936 with 1-based
 * positions and report a miss as -1. Searches, replacements, splitting, trimming and case folding
 * step through the text one character at a time, so a double-byte character is passed over whole
 * and its second byte never matches alone. A lone lead byte at the very end is kept by some
 * helpers and dropped by others. The text helpers stop at the first zero byte, while BufferLeft
 * keeps zero bytes. Starts and counts from INT_MIN to INT_MAX give an empty text, a clamped result
 * or -1, never an overflow.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

namespace {

using namespace std::string_view_literals;

// Narrow literals are code page 936: "中" is D6 D0, "文" CE C4, "丄" 81 41, "　" A1 A1.

struct FindCase {
  // One Find call: the text, what is sought, the 1-based position where the scan begins, whether
  // letter case is ignored, and the expected 1-based match or -1.
  std::string_view text;
  std::string_view sought;
  int start;
  bool ignoreCase;
  int expected;
};

// Starts at or below 1 behave as 1, so -5 and INT_MIN give the same 3 as 1. A start past the last
// place where the sought text could fit gives -1. Character steps are counted from where the scan
// begins. From 1 in "中文" the scan steps over D6 D0, then CE C4, and never tests the pair D0 CE.
// From 2 it begins on D0 and matches at once. An empty sought text is reported at 1 whenever the
// start lies inside a non-empty text.
TEST(TextTest, Find) {
  const FindCase cases[] = {
      {"xxab", "ab", 0, false, 3},
      {"xxab", "ab", -5, false, 3},
      {"xxab", "ab", 1, false, 3},
      {"xxab", "ab", 4, false, -1},
      {"xxab", "ab", 5, false, -1},
      {"xxab", "ab", INT_MIN, false, 3},
      {"xxab", "ab", INT_MAX, false, -1},
      {"中b", "b", 1, false, 3},
      {"丄", "A", 1, false, -1},                 // the second byte of a character is no match
      {"中文", "\xD0\xCE", 1, false, -1},         // nor is a pair across two characters
      {"中文", "\xD0\xCE", 2, false, 2},          // counted from where the scan begins
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", 1, false, -1},
      {"", "a", 1, false, -1},
      {"xAbC", "abc", 1, true, 2},
      {"xAbC", "abc", 1, false, -1},
      {"ab\x81", "b", 1, false, 2},
      {"ab\x81", "\x81", 1, false, 3},           // tried at the lone lead byte, then the scan ends
      {"\x81", "\x81", 1, false, 1},
      {"ab\0cd"sv, "c", 1, false, -1},           // the text ends at its zero byte
      {"abcd", "c\0x"sv, 1, false, 3},           // and so does the sought text
  };
  for (const auto& c : cases) {
    // The message names the case, since a table loop would otherwise report only the two numbers.
    EXPECT_EQ(Find(c.text, c.sought, c.start, c.ignoreCase), c.expected)
        << "find \"" << c.sought << "\" in \"" << c.text << "\" from " << c.start;
  }
  // Called without start or case flag, the result matches the scan from 1.
  EXPECT_EQ(Find("xxab", "ab"), 3);  // defaults
}

struct FindReverseCase {
  std::string_view text;
  std::string_view sought;
  // No value means the whole text is searched.
  std::optional<int> start;
  bool ignoreCase;
  int expected;
};

// With a start p the match must end before p. In "abab" from 4, the "ab" at 3 covers bytes 3 and
// 4, so the answer falls back to 1; from 5 it is 3. Large starts act as no start, so 100 and
// INT_MAX give 4. Starts at or below 1 leave nothing before p and give -1. The sought "\xD0."
// begins on the second byte of 中, so it is not found. An empty sought text is found at 1 only when
// there is room before p.
TEST(TextTest, FindReverse) {
  const FindReverseCase cases[] = {
      {"a.b.c", ".", std::nullopt, false, 4},
      {"a.b.c", ".", 4, false, 2},
      {"a.b.c", ".", 5, false, 4},
      {"a.b.c", ".", 2, false, -1},
      {"a.b.c", ".", 1, false, -1},
      {"a.b.c", ".", INT_MIN, false, -1},
      {"a.b.c", ".", 100, false, 4},
      {"a.b.c", ".", INT_MAX, false, 4},
      {"abab", "ab", 4, false, 1},              // the last occurrence must lie wholly before p
      {"abab", "ab", 5, false, 3},
      {"aBAb", "ab", std::nullopt, true, 3},
      {"中.", "\xD0.", std::nullopt, false, -1},
      {"abc", "", std::nullopt, false, 1},
      {"abc", "", 1, false, -1},
      {"", "", std::nullopt, false, -1},
      {"a.\x81", ".", std::nullopt, false, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindReverse(c.text, c.sought, c.start, c.ignoreCase), c.expected)
        << "reverse find \"" << c.sought << "\" in \"" << c.text << "\" from " << c.start.value_or(0);
  }
}

struct CutCase {
  std::string_view text;
  int p;  // position (Middle only)
  // Byte count shared by Left, Right and Middle.
  int n;
  std::string_view left;
  std::string_view right;
  std::string_view middle;
};

// All three count bytes, not characters, so three bytes of "中文" split the second character. A
// count at or below 0 gives an empty text, and one past the end, INT_MAX included, gives the whole
// text. Middle gives an empty text when p lies outside 1 to the length, so 0, 6, INT_MIN and
// INT_MAX yield nothing. From p 4 with 9 bytes it returns only "de". A zero byte ends the text, so
// "ab\0cd" behaves like "ab".
TEST(TextTest, LeftRightMiddle) {
  const CutCase cases[] = {
      {"中文", 1, 3, "\xD6\xD0\xCE", "\xD0\xCE\xC4", "\xD6\xD0\xCE"},  // bytes, never characters
      {"abcde", 2, 2, "ab", "de", "bc"},
      {"abcde", 4, 9, "abcde", "abcde", "de"},
      {"abcde", 1, 0, "", "", ""},
      {"abcde", 1, -1, "", "", ""},
      {"abcde", 1, INT_MIN, "", "", ""},
      {"abcde", 1, INT_MAX, "abcde", "abcde", "abcde"},
      {"abcde", 0, 2, "ab", "de", ""},
      {"abcde", 6, 2, "ab", "de", ""},
      {"abcde", INT_MAX, INT_MAX, "abcde", "abcde", ""},
      {"abcde", INT_MIN, 1, "a", "e", ""},
      {"", 1, 1, "", "", ""},
      {"ab\0cd"sv, 1, 5, "ab", "ab", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Left(c.text, c.n), c.left) << c.text << " " << c.n;
    EXPECT_EQ(Right(c.text, c.n), c.right) << c.text << " " << c.n;
    EXPECT_EQ(Middle(c.text, c.p, c.n), c.middle) << c.text << " " << c.p << " " << c.n;
  }
}

struct ReplaceCase {
  std::string_view text;
  std::string_view sought;
  std::string_view replacement;
  int start;
  // At most this many replacements; -1 and INT_MIN both replace every match in the cases below.
  int count;
  // False folds letter case when matching.
  bool caseSensitive;
  std::string_view expected;
};

// Bytes before start are copied unchanged, so starting at 3 leaves the first dot. Starts at or
// below 1 act as 1, and a start past the end changes nothing. A count of 0 replaces none and 1
// replaces only the first. An empty sought text changes nothing. Matches do not overlap: in "aaa"
// the first "aa" is replaced and the scan resumes at the third byte, giving "ba".
TEST(TextTest, ReplaceText) {
  const ReplaceCase cases[] = {
      {"a.b.c", ".", "-", 1, -1, true, "a-b-c"},
      {"a.b.c", ".", "", 1, -1, true, "abc"},
      {"a.b.c", ".", "-", 3, -1, true, "a.b-c"},
      {"a.b.c", ".", "-", INT_MIN, -1, true, "a-b-c"},
      {"a.b.c", ".", "-", 1, 1, true, "a-b.c"},
      {"a.b.c", ".", "-", 1, 0, true, "a.b.c"},
      {"a.b.c", ".", "-", 1, INT_MIN, true, "a-b-c"},
      {"a.b.c", "", "-", 1, -1, true, "a.b.c"},
      {"a.b.c", ".", "-", 6, -1, true, "a.b.c"},
      {"a.b.c", ".", "-", INT_MAX, -1, true, "a.b.c"},
      {"", ".", "-", 1, -1, true, ""},
      {"aAa", "a", "b", 1, -1, false, "bbb"},
      {"aAa", "a", "b", 1, -1, true, "bAb"},
      {"aaa", "aa", "b", 1, -1, true, "ba"},       // the scan goes on after a replacement
      {"中文", "\xD0", "x", 1, -1, true, "中文"},   // never inside a character
      {"中中", "中", "", 1, -1, true, ""},
      {"ab\x81", "a", "x", 1, -1, true, "xb"},      // a lone lead byte at the end is dropped
      {"a.b.\x81", ".", "-", 1, 1, true, "a-b.\x81"},  // the rest after the last replacement is copied
      {"#引号x#引号", "#引号", "\"", 1, -1, true, "\"x\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceText(c.text, c.sought, c.replacement, c.start, c.count, c.caseSensitive), c.expected)
        << "replace \"" << c.sought << "\" in \"" << c.text << "\"";
  }
}

struct SplitCase {
  std::string_view text;
  std::string_view delimiter;
  // No value means no limit on the pieces.
  std::optional<int> maxPieces;
  std::vector<Text> expected;
};

// A trailing empty piece is dropped, but leading and inner empty pieces are kept. So "a,,b," gives
// three pieces, "," gives one empty piece and an empty text gives none. A limit of 0 or below
// gives no pieces. A limit of 2 on "a,b,c" keeps "a" and "b" and drops the rest rather than
// joining it into the last piece. An empty delimiter returns the whole text as one piece.
TEST(TextTest, Split) {
  const SplitCase cases[] = {
      {"a,,b,", ",", std::nullopt, {"a", "", "b"}},
      {",a", ",", std::nullopt, {"", "a"}},
      {",", ",", std::nullopt, {""}},
      {"", ",", std::nullopt, {}},
      {"a,b", ",", 0, {}},
      {"a,b", ",", -1, {}},
      {"a,b", ",", INT_MIN, {}},
      {"a,b", "", std::nullopt, {"a,b"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"a,b,c", ",", 1, {"a"}},
      {"a,b,c", ",", INT_MAX, {"a", "b", "c"}},
      {"a::b::", "::", std::nullopt, {"a", "b"}},
      {"\xD6,x", ",", std::nullopt, {"\xD6,x"}},  // the comma is the second byte of a character
      {"a,\x81", ",", std::nullopt, {"a", "\x81"}},
      {"中,文", ",", std::nullopt, {"中", "文"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.text, c.delimiter, c.maxPieces), c.expected) << "split \"" << c.text << "\"";
  }
  // The default arguments split "a,b" at its comma.
  EXPECT_EQ(Split("a,b"), (std::vector<Text>{"a", "b"}));
}

// Trim removes ASCII spaces and full-width spaces (A1 A1) from both ends but keeps tabs, newlines
// and carriage returns. RemoveSpaces removes the same two kinds of space everywhere. Both walk by
// character. In "\xB0\xA1\xA1\xA1" the second byte belongs to the character before it, so only the
// last pair counts as a space, leaving "\xB0\xA1".
TEST(TextTest, TrimAndRemoveSpaces) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
    std::string_view withoutSpaces;
  } cases[] = {
      {"\tab ", "\tab", "\tab"},
      {"　a b　", "a b", "ab"},
      {"  ", "", ""},
      {" 　 ", "", ""},
      {"", "", ""},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1", "\xB0\xA1"},  // 啊 then a full-width space
      {"\xA1\xB0\xA1\xA1 ", "\xA1\xB0", "\xA1\xB0"},
      {"a \x81", "a", "a"},                            // the lone lead byte is dropped
      {"a\nb \r", "a\nb \r", "a\nb\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << "trim \"" << c.text << "\"";
    EXPECT_EQ(RemoveSpaces(c.text), c.withoutSpaces) << "remove spaces \"" << c.text << "\"";
  }
}

TEST(TextTest, LowerCase) {
  // Only ASCII capitals change; the Chinese character passes through as it is.
  EXPECT_EQ(LowerCase("ABC xyz 中Q"), "abc xyz 中q");
  EXPECT_EQ(LowerCase("丄B"), "丄b");  // the A that is a second byte stays
  // A lone lead byte at the end is kept here, unlike in Trim.
  EXPECT_EQ(LowerCase("A\x81"), "a\x81");
  // @ and [ lie just outside A to Z, so only Z is lowered.
  EXPECT_EQ(LowerCase("[@Z`]"), "[@z`]");
}

// Leading whitespace is skipped: ASCII tab to carriage return, space, and the full-width space.
// Then comes one optional sign and digits, either ASCII or full-width. The first other byte ends
// the number. No digit there, or a space between sign and digit, gives 0. The value wraps modulo
// 2^32 into int32: 2147483648 becomes INT_MIN, 2^32+1 becomes 1, and -2147483649 becomes
// 2^32-2^31-1, which is INT_MAX.
TEST(TextTest, ToInteger) {
  const struct {
    std::string_view text;
    std::int32_t expected;
  } cases[] = {
      {"  -12ab", -12},
      {"x1", 0},
      {"１２", 12},
      {"－５x", -5},
      {"＋７", 7},
      {"　7", 7},
      {"\t\n\v\f\r 9", 9},
      {"+3", 3},
      {"", 0},
      {"+", 0},
      {"- 1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},
      {"4294967297", 1},
      {"-2147483649", INT_MAX},
      {"99999999999999999999", 1661992959},  // 10^20 - 1 modulo 2^32
      {"12\x81", 12},
      {"中1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ToInteger(c.text), c.expected) << "\"" << c.text << "\"";
}

// CharText keeps only the low byte: 0x141 and -191 both leave 65, "A", while 0 and 256 leave a
// zero byte and give an empty text.
TEST(TextTest, SmallHelpers) {
  EXPECT_EQ(CharText(65), "A");
  EXPECT_EQ(CharText(0), "");
  EXPECT_EQ(CharText(256), "");
  EXPECT_EQ(CharText(0x141), "A");
  EXPECT_EQ(CharText(-191), "A");
  EXPECT_EQ(CharText(0xB9), "\xB9");

  // TextOfBuffer ends at the first zero byte.
  EXPECT_EQ(TextOfBuffer({'a', 0, 'b'}), "a");
  EXPECT_EQ(TextOfBuffer({'a', 'b'}), "ab");
  EXPECT_EQ(TextOfBuffer({}), "");

  EXPECT_EQ(BytesOfText("ab"), (Bytes{'a', 'b'}));
  // No terminator is copied, and the zero byte ends the text.
  EXPECT_EQ(BytesOfText("a\0b"sv), (Bytes{'a'}));
  EXPECT_EQ(BytesOfText(""), Bytes{});

  const Bytes buffer{1, 0, 2};
  // BufferLeft counts buffer bytes, so the zero byte is kept.
  EXPECT_EQ(BufferLeft(buffer, 2), (Bytes{1, 0}));
  EXPECT_EQ(BufferLeft(buffer, INT_MAX), buffer);
  EXPECT_EQ(BufferLeft(buffer, 0), Bytes{});
  EXPECT_EQ(BufferLeft(buffer, INT_MIN), Bytes{});

  // Counts at or below 0 give empty results; BlankBuffer fills with zero bytes, BlankText with
  // spaces.
  EXPECT_EQ(BlankBuffer(3), (Bytes{0, 0, 0}));
  EXPECT_EQ(BlankBuffer(0), Bytes{});
  EXPECT_EQ(BlankBuffer(INT_MIN), Bytes{});
  EXPECT_EQ(BlankText(2), "  ");
  EXPECT_EQ(BlankText(0), "");
  EXPECT_EQ(BlankText(-1), "");

  // Bytes are counted up to the first zero byte, so 中 counts 2.
  EXPECT_EQ(TextLength("中a"), 3);
  EXPECT_EQ(TextLength("a\0b"sv), 1);
  EXPECT_EQ(TextLength(""), 0);
}

// The start marker is sought from the start position and the end marker from just after it. The
// text between them is returned, or an empty text when either is missing. Starting at 2 in
// "[1][2]" skips the first "[" and returns "2". The third case shows the marker #引号 matching a
// double quote in the text. An empty start marker makes the result begin at 1. INT_MIN acts as 1,
// and INT_MAX finds nothing.
TEST(TextTest, TextBetween) {
  const struct {
    std::string_view text;
    std::string_view startMarker;
    std::string_view endMarker;
    int start;
    bool ignoreCase;
    std::string_view expected;
  } cases[] = {
      {"[1][2]", "[", "]", 1, false, "1"},
      {"[1][2]", "[", "]", 2, false, "2"},
      {"a=\"v\"", "a=#引号", "#引号", 1, false, "v"},
      {"b]a[c", "[", "]", 1, false, ""},     // the end marker only stands before the start marker
      {"x[]y", "[", "]", 1, false, ""},      // adjacent markers
      {"ab]c", "", "]", 1, false, "ab"},     // an empty start marker is found at 1
      {"[ab]", "[", "", 1, false, ""},       // an empty end marker is found at 1, before p
      {"[ab", "[", "]", 1, false, ""},
      {"ab[", "[", "]", 1, false, ""},
      {"<B>x</b>", "<b>", "</B>", 1, true, "x"},
      {"<B>x</b>", "<b>", "</B>", 1, false, ""},
      {"中[文]", "[", "]", INT_MIN, false, "文"},
      {"[1]", "[", "]", INT_MAX, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.startMarker, c.endMarker, c.start, c.ignoreCase), c.expected)
        << "\"" << c.text << "\" between \"" << c.startMarker << "\" and \"" << c.endMarker << "\"";
  }
  // The defaults give the same result as a search from 1.
  EXPECT_EQ(TextBetween("[1][2]", "[", "]"), "1");
}

// UTF-8 bytes become code page 936 text, stopping at a zero byte; a three-byte sequence becomes
// one two-byte character. An invalid byte becomes "?" and the bytes after it are still converted.
TEST(TextTest, Utf8Decoders) {
  EXPECT_EQ(Utf8BytesToGbkText({228, 184, 173}), "\xD6\xD0");
  EXPECT_EQ(Utf8BytesToGbkText({}), "");
  EXPECT_EQ(Utf8BytesToGbkText({'a', 0, 'b'}), "a");
  EXPECT_EQ(Utf8BytesToGbkText({0x80, 'a'}), "?a");                   // the replacement character has no code
  EXPECT_EQ(Utf8BytesToGbkText({0xF0, 0x9F, 0x98, 0x80}), "??");      // two surrogates, neither has a code
  EXPECT_EQ(Utf8BytesToGbkText({0xC3, 0xA9}), "\xA8\xA6");            // é

  // Plain ASCII, markup included, passes through unchanged.
  EXPECT_EQ(Utf8TextToAnsi("plain <a href=\"x\">ascii</a>"), "plain <a href=\"x\">ascii</a>");
  EXPECT_EQ(Utf8TextToAnsi(""), "");
  EXPECT_EQ(Utf8TextToAnsi(reinterpret_cast<const char*>(u8"关于中文")), "关于中文");
  EXPECT_EQ(Utf8TextToAnsi("a\0\xE4\xB8\xAD"sv), "a");  // the text ends at its zero byte
  // An unfinished sequence at the end becomes a single "?".
  EXPECT_EQ(Utf8TextToAnsi("\xE4\xB8"), "?");
}

}  // namespace

}  // namespace plimsar
