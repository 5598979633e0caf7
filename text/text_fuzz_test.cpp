// Drives every text operation and the decoders with arbitrary bytes (lone lead
// bytes, lead bytes before the end, zero bytes inside, huge and negative counts
// and positions) from a fixed seed, and checks what each result must be.
//
// The number of rounds comes from the environment variable
// PLIMSAR_FUZZ_ITERATIONS (default kDefaultIterations, a few seconds under
// AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"
#include "text/text.h"

namespace plimsar {

namespace {

// Rounds run when the environment variable is unset, empty or not a positive number.
constexpr long kDefaultIterations = 20000;

long Iterations() {
  const char* value = std::getenv("PLIMSAR_FUZZ_ITERATIONS");
  if (value == nullptr || *value == '\0') return kDefaultIterations;
  // strtol reads the leading digits: "12abc" gives 12, while "abc" gives 0 and so the default.
  const long n = std::strtol(value, nullptr, 10);
  return n > 0 ? n : kDefaultIterations;
}

// Wraps one mt19937 so that each run draws the same sequence; every draw shifts all later ones, so
// adding or reordering calls changes every round after it.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : engine_(seed) {}

  // n must be above 0; the result lies in 0 to n - 1.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }

  // Bytes that matter to the operations: spaces, full-width space and forms,
  // lead bytes, letters of both cases, delimiters, zero bytes.
  std::string Bytes(int maxLength) {
    static constexpr unsigned char kAlphabet[] = {
        0x00, ' ', '\t', ',', '.', '#', '"', '[', ']', 'a', 'A', 'b', 'B', 'z', '0', '1', '9', '-', '+',
        0x80, 0x81, 0xA1, 0xA1, 0xA3, 0xB0, 0xD6, 0xD0, 0xFE, 0xFF, 0x40, 0x41, 0x5C, 0x7F,
        0xE4, 0xB8, 0xAD, 0xC3, 0xA9, 0xF0, 0x9F, 0xED, 0xA0, 0xC0, 0xBF};
    // A length from 0 to maxLength, both included.
    const int length = Below(maxLength + 1);
    std::string s;
    for (int i = 0; i < length; ++i) {
      // One byte in six is any byte at all; the rest come from the alphabet.
      if (Below(6) == 0) {
        s.push_back(static_cast<char>(Below(256)));
      } else {
        // The elements are single bytes, so sizeof gives their count.
        s.push_back(static_cast<char>(kAlphabet[Below(sizeof kAlphabet)]));
      }
    }
    return s;
  }

  // A sought text: often a piece of the text itself, so that it is found.
  std::string Sought(const std::string& text) {
    if (!text.empty() && Below(2) == 0) {
      const int at = Below(static_cast<int>(text.size()));
      // A slice of one to three bytes, shorter near the end; it may split a two-byte character or
      // hold a zero byte.
      return text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(1 + Below(3)));
    }
    return Bytes(3);
  }

  // Mixes the int extremes, the length and one past it, any 32-bit value and small values from -3
  // to length + 4.
  int Number(int length) {
    switch (Below(8)) {
      case 0: return INT_MIN;
      case 1: return INT_MAX;
      case 2: return length;
      case 3: return length + 1;
      // Draws above INT_MAX turn negative in the cast, so large negative values come up too.
      case 4: return static_cast<int>(engine_());
      default: return Below(length + 8) - 3;
    }
  }

 private:
  std::mt19937 engine_;
};

// find gives npos when there is no zero byte, and min brings that back to the size.
std::string_view Cut(std::string_view s) { return s.substr(0, std::min(s.find('\0'), s.size())); }

bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A size mismatch fails first, so a slice cut short by the end of the text never matches.
bool Same(std::string_view a, std::string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ignoreCase ? Fold(a[i]) != Fold(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

// The character starts of a scan from `from`: each lead byte takes the next
// byte with it; a lead byte before the end is the last start.
std::vector<std::size_t> Starts(std::string_view t, std::size_t from) {
  std::vector<std::size_t> starts;
  for (std::size_t i = from; i < t.size();) {
    starts.push_back(i);
    if (IsLead(t[i])) {
      // A lead byte in the last place is recorded as a start, then the scan stops.
      if (i + 1 >= t.size()) break;
      i += 2;
    } else {
      ++i;
    }
  }
  return starts;
}

// Computes in long long, so start - 1 cannot overflow, and tries every start Starts lists from
// `from`.
int ModelFind(std::string_view t, std::string_view s, int start, bool ignoreCase) {
  const long long from = std::max<long long>(start, 1) - 1;
  if (from >= static_cast<long long>(t.size())) return -1;
  if (s.empty()) return 1;
  for (std::size_t at : Starts(t, static_cast<std::size_t>(from))) {
    if (Same(t.substr(at, s.size()), s, ignoreCase)) return static_cast<int>(at) + 1;
  }
  return -1;
}

int ModelFindReverse(std::string_view t, std::string_view s, std::optional<int> start, bool ignoreCase) {
  long long limit = static_cast<long long>(t.size());
  // start - 1 in long long keeps INT_MIN from wrapping; a start past the end leaves the limit at
  // the length.
  if (start.has_value()) limit = std::min<long long>(limit, static_cast<long long>(*start) - 1);
  if (limit <= 0) return -1;
  if (s.empty()) return 1;
  int found = -1;
  for (std::size_t at : Starts(t, 0)) {
    // An occurrence counts only when it ends within the limit; the last one found wins.
    if (static_cast<long long>(at + s.size()) <= limit && Same(t.substr(at, s.size()), s, ignoreCase)) {
      found = static_cast<int>(at) + 1;
    }
  }
  return found;
}

// A direct byte loop that must agree with ReplaceText: copy before start, replace matches, keep
// two-byte characters whole, drop a lone lead byte at the end.
Text ModelReplace(std::string_view t, std::string_view s, std::string_view r, int start, int count, bool cs) {
  const long long from = std::max<long long>(start, 1) - 1;
  if (t.empty() || s.empty() || from >= static_cast<long long>(t.size()) || count == 0) return Text(t);
  Text out(t.substr(0, static_cast<std::size_t>(from)));
  long long left = count < 0 ? -1 : count;
  std::size_t i = static_cast<std::size_t>(from);
  while (i < t.size()) {
    // With the count used up the rest is copied as is, lone lead byte included.
    if (left == 0) return out + Text(t.substr(i));
    if (Same(t.substr(i, s.size()), s, !cs)) {
      out += r;
      i += s.size();
      if (left > 0) --left;
    } else if (IsLead(t[i])) {
      if (i + 1 >= t.size()) break;
      out += t.substr(i, 2);
      i += 2;
    } else {
      out += t[i++];
    }
  }
  return out;
}

Text Join(const std::vector<Text>& pieces, std::string_view delimiter) {
  Text joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += delimiter;
    joined += pieces[i];
  }
  return joined;
}

std::int32_t ModelToInteger(bool negative, const std::string& digits) {
  std::uint64_t value = 0;
  // The reduction after each step matches the 32-bit wrap; with at most 22 digits value * 10 + 9
  // stays far below 2^64.
  for (char d : digits) value = (value * 10 + static_cast<std::uint64_t>(d - '0')) % (1ull << 32);
  // 2^32 - value, reduced so that 0 stays 0.
  if (negative) value = ((1ull << 32) - value) % (1ull << 32);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

TEST(TextFuzzTest, OperationsKeepTheirPromises) {
  // A fixed seed, so a failing round comes back on every run.
  Generator g(0x5EED1234u);
  const long iterations = Iterations();
  for (long round = 0; round < iterations; ++round) {
    const std::string raw = g.Bytes(24);
    // The model works on the cut view t, while the operations get raw with its zero bytes, so each
    // must cut for itself.
    const std::string_view t = Cut(raw);
    const int length = static_cast<int>(t.size());
    const std::string sought = g.Sought(raw);
    const std::string_view s = Cut(sought);
    const int start = g.Number(length);
    const int n = g.Number(length);
    const bool ignoreCase = g.Below(2) == 0;
    // The round number names the failing case; with the fixed seed it can be replayed.
    SCOPED_TRACE(testing::Message() << "round " << round);

    ASSERT_EQ(TextLength(raw), length);
    ASSERT_EQ(Find(raw, sought, start, ignoreCase), ModelFind(t, s, start, ignoreCase));
    // One round in three searches without a start.
    const std::optional<int> reverseStart = g.Below(3) == 0 ? std::nullopt : std::optional<int>(start);
    ASSERT_EQ(FindReverse(raw, sought, reverseStart, ignoreCase), ModelFindReverse(t, s, reverseStart, ignoreCase));

    const Text left = Left(raw, n);
    const Text right = Right(raw, n);
    const Text middle = Middle(raw, start, n);
    // The expected byte count of Left and Right: n clamped to 0 and the length.
    const std::size_t keep = n <= 0 ? 0 : std::min<std::size_t>(t.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(left, t.substr(0, keep));
    ASSERT_EQ(right, t.substr(t.size() - keep));
    if (start < 1 || start > length || n <= 0) {
      ASSERT_EQ(middle, "");
    } else {
      ASSERT_EQ(middle, t.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n)));
    }

    const std::string replacement = g.Bytes(3);
    // One round in three replaces all; else Number(3) can be INT_MIN, INT_MAX or 0.
    const int count = g.Below(3) == 0 ? -1 : g.Number(3);
    const bool caseSensitive = g.Below(2) == 0;
    const Text replaced = ReplaceText(raw, sought, replacement, start, count, caseSensitive);
    ASSERT_EQ(replaced, ModelReplace(t, s, Cut(replacement), start, count, caseSensitive));
    // Replacing a text by itself changes nothing but a lone lead byte at the end.
    const Text same = ReplaceText(raw, sought, sought, start, count, true);
    ASSERT_TRUE(same == t || (same + t.back() == t && IsLead(t.back()))) << same;

    std::string delimiter = g.Sought(raw);
    // One round in four uses the default delimiter.
    if (g.Below(4) == 0) delimiter = ",";
    const std::string_view d = Cut(delimiter);
    const std::optional<int> maxPieces = g.Below(2) == 0 ? std::nullopt : std::optional<int>(g.Number(4));
    const std::vector<Text> pieces = Split(raw, delimiter, maxPieces);
    if (t.empty() || (maxPieces && *maxPieces <= 0)) {
      ASSERT_TRUE(pieces.empty());
    } else if (d.empty()) {
      ASSERT_EQ(pieces, std::vector<Text>{Text(t)});
    } else {
      const Text joined = Join(pieces, d);
      // The pieces joined with the delimiter rebuild a prefix of the text, whether or not the
      // split stopped early.
      ASSERT_EQ(t.substr(0, joined.size()), joined);
      if (maxPieces) {
        ASSERT_LE(pieces.size(), static_cast<std::size_t>(*maxPieces));
      } else {
        // Unlimited, the join is the whole text or lacks only a final delimiter whose empty piece
        // was dropped.
        ASSERT_TRUE(joined == t || joined + Text(d) == t) << joined;
      }
    }

    const Text trimmed = Trim(raw);
    // Trimming only takes bytes away at the ends, so the result stands inside the cut text and
    // trimming again changes nothing.
    ASSERT_NE(t.find(trimmed), std::string_view::npos);
    ASSERT_EQ(Trim(trimmed), trimmed);
    if (!trimmed.empty()) {
      // Starts gives the start of the last character, one byte or two.
      const std::size_t last = Starts(trimmed, 0).back();
      const std::string_view lastCharacter = std::string_view(trimmed).substr(last);
      ASSERT_FALSE(trimmed.starts_with(" ") || trimmed.starts_with("\xA1\xA1"));
      ASSERT_TRUE(lastCharacter != " " && lastCharacter != "\xA1\xA1") << trimmed;
    }
    const Text withoutSpaces = RemoveSpaces(raw);
    ASSERT_LE(withoutSpaces.size(), t.size());
    ASSERT_EQ(RemoveSpaces(withoutSpaces), withoutSpaces);
    // Checked at character starts only; a trail byte of 32 may remain.
    for (std::size_t at : Starts(withoutSpaces, 0)) ASSERT_NE(withoutSpaces[at], ' ');

    const Text lower = LowerCase(raw);
    ASSERT_EQ(lower.size(), t.size());
    ASSERT_EQ(LowerCase(lower), lower);
    // Only character starts must be lowercase, since trail bytes are left as they are.
    for (std::size_t at : Starts(lower, 0)) ASSERT_FALSE(lower[at] >= 'A' && lower[at] <= 'Z');
    // Each byte is either unchanged or its folded form.
    for (std::size_t i = 0; i < t.size(); ++i) ASSERT_TRUE(lower[i] == t[i] || lower[i] == Fold(t[i]));

    // To integer: blanks, a sign and digits in half- or full-width forms.
    std::string number = g.Below(2) == 0 ? " \t" : "\xA1\xA1";
    // A negative number takes the ASCII or the full-width minus; a positive one takes '+'.
    const bool negative = g.Below(2) == 0;
    number += negative ? (g.Below(2) == 0 ? "-" : "\xA3\xAD") : "+";
    std::string digits;
    // Up to 22 digits, well past 32 bits, so the wrap is exercised.
    const int digitCount = 1 + g.Below(22);
    for (int i = 0; i < digitCount; ++i) {
      const char digit = static_cast<char>('0' + g.Below(10));
      digits.push_back(digit);
      if (g.Below(2) == 0) {
        number.push_back(digit);
      } else {
        number += "\xA3";
        // Lead 0xA3 with the digit plus 128 is its full-width form: '7' (55) becomes 183, and
        // ToInteger subtracts 128 again.
        number.push_back(static_cast<char>(digit + 128));
      }
    }
    // The "x" ends the digits, so raw after it cannot change the value.
    number += "x" + raw;
    ASSERT_EQ(ToInteger(number), ModelToInteger(negative, digits)) << number;
    // No value is checked; the call must only complete on any bytes.
    ToInteger(raw);  // anything at all gives some number

    const Text character = CharText(n);
    // Example: INT_MIN has low byte 0 and so gives the empty text.
    ASSERT_EQ(character, (n & 0xFF) == 0 ? Text() : Text(1, static_cast<char>(n & 0xFF)));
    const Bytes buffer(raw.begin(), raw.end());
    ASSERT_EQ(TextOfBuffer(buffer), t);
    ASSERT_EQ(BytesOfText(raw), Bytes(t.begin(), t.end()));
    ASSERT_EQ(BufferLeft(buffer, n).size(), n <= 0 ? 0 : std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(n)));
    // The clamp keeps the buffers small when n is huge.
    const int blank = std::clamp(n, -100000, 100000);
    ASSERT_EQ(BlankBuffer(blank), Bytes(static_cast<std::size_t>(std::max(blank, 0)), 0));
    ASSERT_EQ(BlankText(blank), Text(static_cast<std::size_t>(std::max(blank, 0)), ' '));

    const std::string startMarker = g.Sought(raw);
    const std::string endMarker = g.Sought(raw);
    const Text between = TextBetween(raw, startMarker, endMarker, start, ignoreCase);
    // Only a non-empty result is checked, since an empty one may mean either marker is missing.
    if (!between.empty()) {
      const Text startText = ReplaceText(startMarker, "#引号", "\"");
      const Text endText = ReplaceText(endMarker, "#引号", "\"");
      const int at = Find(raw, startText, start, ignoreCase);
      ASSERT_GT(at, 0);
      // p is the 0-based index just after the start marker.
      const std::size_t p = static_cast<std::size_t>(at - 1) + startText.size();
      ASSERT_EQ(t.substr(p, between.size()), between);
      // The end marker must stand right after the returned text.
      ASSERT_TRUE(Same(t.substr(p + between.size(), endText.size()), endText, ignoreCase));
    }

    // The decoders: one pass equals the two conversion steps.
    const std::u16string units = ToUtf16(CodePage::kUtf8, t);
    // Each UTF-16 unit needs at least one UTF-8 byte, so a lenient decode never yields more units
    // than bytes.
    ASSERT_LE(units.size(), t.size());
    ASSERT_EQ(Utf8TextToAnsi(raw), FromUtf16(CodePage::kGbk, units));
    const Text fromBuffer = Utf8BytesToGbkText(buffer);
    const std::string twoStep = FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, raw));
    // The buffer conversion runs over the zero bytes too, then cuts, so it matches the two steps
    // cut at the first zero.
    ASSERT_EQ(fromBuffer, Cut(twoStep));
    if (const auto strict = ToUtf16Strict(CodePage::kUtf8, raw)) {
      // A strict decode that succeeds must encode strictly back to the same bytes, zero bytes
      // included.
      ASSERT_EQ(FromUtf16Strict(CodePage::kUtf8, *strict), std::optional<std::string>(raw));
    }
    // Units from the lenient decode must hold nothing the strict UTF-8 encoder refuses.
    ASSERT_TRUE(FromUtf16Strict(CodePage::kUtf8, units).has_value());
    // Every 128th round, starting with round 0.
    if (round % 128 == 0) {
      // Long inputs, so that characters straddle the codecs' inner blocks.
      std::string page;
      while (page.size() < 9000) page += g.Bytes(24) + std::string(static_cast<std::size_t>(g.Below(40)), 'x');
      ASSERT_EQ(Utf8ToGbk(page), FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, page)));
      // Zero bytes become 'z', then one zero byte is placed at a random position.
      std::string late = page;  // one zero byte, somewhere deep inside
      std::replace(late.begin(), late.end(), '\0', 'z');
      late[static_cast<std::size_t>(g.Below(static_cast<int>(late.size())))] = '\0';
      ASSERT_EQ(Utf8TextToGbk(page), Utf8ToGbk(Cut(page)));
      ASSERT_EQ(Utf8TextToGbk(late), Utf8ToGbk(Cut(late)));
      const std::u16string pageUnits = ToUtf16(CodePage::kGbk, page);
      ASSERT_LE(pageUnits.size(), page.size());
      if (const auto strict = ToUtf16Strict(CodePage::kGbk, page)) {
        // When code page 936 bytes decode strictly, the lenient encoder must give the same bytes
        // back.
        ASSERT_EQ(FromUtf16(CodePage::kGbk, *strict), page);
      }
      const std::string utf8 = FromUtf16(CodePage::kUtf8, pageUnits);
      // Lenient UTF-8 encoding of the lenient code page 936 decode must decode strictly to the
      // same units.
      ASSERT_EQ(ToUtf16Strict(CodePage::kUtf8, utf8), std::optional<std::u16string>(pageUnits));
    }
    const std::u16string gbkUnits = ToUtf16(CodePage::kGbk, raw);
    ASSERT_LE(gbkUnits.size(), raw.size());
    if (const auto strict = ToUtf16Strict(CodePage::kGbk, raw)) {
      // When the strict decode succeeds it must agree with the lenient one and encode strictly
      // back to raw.
      ASSERT_EQ(*strict, gbkUnits);
      ASSERT_EQ(FromUtf16Strict(CodePage::kGbk, *strict), std::optional<std::string>(raw));
    }
  }
}

}  // namespace

}  // namespace plimsar
