/*
 * Implements the text operations of text.h over raw code page 936 bytes. The text functions first
 * cut each text argument at its first zero byte with Cut. Find, FindReverse, ReplaceText, Split,
 * Trim and RemoveSpaces then walk the text with StepCharacter, which keeps a two-byte character
 * whole and ends the walk at a lone lead byte; the searching ones try MatchesAt at each character
 * start. Positions go out 1-based and are clamped to int by ClampLength. TextBetween is built from
 * ReplaceText, Find and Middle, and the two decoders hand their bytes to the code page
 * conversions.
 */
#include "text/text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "text/codepage.h"

namespace plimsar {

namespace {

// The part of a text argument that counts: its bytes up to the first zero byte.
std::string_view Cut(std::string_view text) {
  if (text.empty()) return text;  // a default view has no storage to scan
  // memchr finds the first zero byte; the pointer difference from the start is the length kept.
  const void* zero = std::memchr(text.data(), 0, text.size());
  if (zero == nullptr) return text;
  return text.substr(0, static_cast<const char*>(zero) - text.data());
}

// Any byte of 0x80 or above counts as a lead byte, whatever byte follows it.
bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Only A to Z change; bytes of 0x80 and above pass through as they are.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `sought` (not empty) stands at `at` in `text`.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  // Needs at <= text.size(); the subtraction is then the room left, so a sought text running past
  // the end is refused without reading beyond it.
  if (sought.size() > text.size() - at) return false;
  if (!ignoreCase) return std::memcmp(text.data() + at, sought.data(), sought.size()) == 0;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    // Trail bytes are folded too, so with ignoreCase a trail byte 'A' matches 'a' in the same
    // place.
    if (FoldAscii(text[at + i]) != FoldAscii(sought[i])) return false;
  }
  return true;
}

// Moves `at` past the character that starts there. Returns false when that
// character is a lead byte with the end of the text after it: the scan ends.
bool StepCharacter(std::string_view text, std::size_t& at) {
  // Needs at < text.size(). Example: in "a\xB0" at 1, at + 1 is 2, not below 2, so false comes
  // back and at stays 1.
  if (IsLead(text[at])) {
    if (at + 1 >= text.size()) return false;
    at += 2;
  } else {
    at += 1;
  }
  return true;
}

// Positions and lengths are ints; texts beyond 2 GiB report the largest one.
int ClampLength(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

bool IsFullWidthSpaceAt(std::string_view text, std::size_t at) {
  // The at + 1 test keeps a lone 161 at the end from being read together with a byte past the
  // text.
  return static_cast<unsigned char>(text[at]) == 161 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) == 161;
}

}  // namespace

int TextLength(std::string_view text) { return ClampLength(Cut(text).size()); }

int Find(std::string_view text, std::string_view sought, int start, bool ignoreCase) {
  text = Cut(text);
  sought = Cut(sought);
  // start 1, 0 or INT_MIN all give from 0; start 5 gives from 4.
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1)) - 1;
  // A start past the end gives -1 even for an empty sought text.
  if (from >= text.size()) return kNotFound;
  // An empty sought text gives 1 whatever start is: Find("abc", "", 3) is 1.
  if (sought.empty()) return 1;
  std::size_t at = from;
  while (at < text.size()) {
    if (MatchesAt(text, at, sought, ignoreCase)) return ClampLength(at + 1);
    // A lone lead byte at the end stops the scan, so no match is tried there.
    if (!StepCharacter(text, at)) break;
  }
  return kNotFound;
}

int FindReverse(std::string_view text, std::string_view sought, std::optional<int> start,
                bool ignoreCase) {
  text = Cut(text);
  sought = Cut(sought);
  std::size_t limit = text.size();  // occurrences must end within the first `limit` bytes
  if (start.has_value()) {
    if (*start <= 1) return kNotFound;
    // Example: "abcabc", sought "bc", start 4 gives limit 3; "bc" at index 1 ends at 3 and counts,
    // the one at index 4 does not.
    limit = std::min(limit, static_cast<std::size_t>(*start) - 1);
  }
  if (limit == 0) return kNotFound;
  if (sought.empty()) return 1;
  int found = kNotFound;
  std::size_t at = 0;
  // limit - min(at, limit) is the room left before the limit, with min keeping the unsigned
  // subtraction from wrapping; since later starts only have less room, the loop stops at the first
  // start where sought no longer fits.
  while (at < text.size() && sought.size() <= limit - std::min(at, limit)) {
    // Each match overwrites the last, so the last one found before the loop ends is returned.
    if (MatchesAt(text, at, sought, ignoreCase)) found = ClampLength(at + 1);
    if (!StepCharacter(text, at)) break;
  }
  return found;
}

Text Left(std::string_view text, int n) {
  text = Cut(text);
  if (n <= 0) return {};
  // substr stops at the end of the text when n is larger than its length.
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text Right(std::string_view text, int n) {
  text = Cut(text);
  if (n <= 0) return {};
  // keep is at most the length, so text.size() - keep cannot wrap.
  const std::size_t keep = std::min(text.size(), static_cast<std::size_t>(n));
  return Text(text.substr(text.size() - keep));
}

Text Middle(std::string_view text, int p, int n) {
  text = Cut(text);
  if (p < 1 || n <= 0 || static_cast<std::size_t>(p) > text.size()) return {};
  // p equal to the length gives the last byte; substr shortens n to what is left.
  return Text(text.substr(static_cast<std::size_t>(p) - 1, static_cast<std::size_t>(n)));
}

Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement,
                 int start, int count, bool caseSensitive) {
  text = Cut(text);
  sought = Cut(sought);
  replacement = Cut(replacement);
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1)) - 1;
  if (text.empty() || sought.empty() || from >= text.size() || count == 0) return Text(text);
  // The bytes before `from` are copied, not scanned, so start may fall on the second byte of a
  // two-byte character and the scan then begins there.
  Text result(text.substr(0, from));
  result.reserve(text.size());
  // long long lets a count of INT_MAX count down without trouble.
  long long left = count < 0 ? -1 : count;  // replacements still to make; -1 = all
  std::size_t at = from;
  while (at < text.size()) {
    if (left == 0) {
      // Once the count is used up the rest is copied as bytes, so a lone lead byte at the end is
      // kept on this path.
      result.append(text.substr(at));
      break;
    }
    if (MatchesAt(text, at, sought, !caseSensitive)) {
      result.append(replacement);
      // The scan resumes after the match, so occurrences never overlap: "aaa" with "aa" replaced
      // by "b" gives "ba".
      at += sought.size();
      if (left > 0) --left;
      continue;
    }
    const std::size_t characterStart = at;
    if (!StepCharacter(text, at)) break;  // a lone lead byte at the end is dropped
    result.append(text.substr(characterStart, at - characterStart));
  }
  return result;
}

std::vector<Text> Split(std::string_view text, std::string_view delimiter,
                        std::optional<int> maxPieces) {
  text = Cut(text);
  delimiter = Cut(delimiter);
  std::vector<Text> pieces;
  if (text.empty() || (maxPieces.has_value() && *maxPieces <= 0)) return pieces;
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // No maxPieces means SIZE_MAX, which pieces.size() never reaches.
  const std::size_t most = maxPieces.has_value() ? static_cast<std::size_t>(*maxPieces) : SIZE_MAX;
  std::size_t pieceStart = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (MatchesAt(text, at, delimiter, false)) {
      pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
      // The test follows the push: with a max of 2, "a,b,c" gives "a" and "b" and the rest is
      // dropped.
      if (pieces.size() >= most) return pieces;
      at += delimiter.size();
      pieceStart = at;
      continue;
    }
    if (!StepCharacter(text, at)) break;
  }
  // "a," gives just "a". When the scan stops at a lone lead byte, this last piece still includes
  // that byte.
  if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
  return pieces;
}

Text Trim(std::string_view text) {
  text = Cut(text);
  // A lone 161 at the end is neither kind of space, so the leading run stops there and the second
  // loop drops it.
  std::size_t at = 0;
  // The leading run.
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
    } else if (IsFullWidthSpaceAt(text, at)) {
      at += 2;
    } else {
      break;
    }
  }
  // Characters from there on; the text ends after the last one that is no space.
  const std::size_t begin = at;
  // end starts at begin, so a text of spaces only gives the empty text.
  std::size_t end = at;
  while (at < text.size()) {
    // The space test comes before StepCharacter, which moves at past the character.
    const bool space = text[at] == ' ' || IsFullWidthSpaceAt(text, at);
    if (!StepCharacter(text, at)) break;  // a lone lead byte at the end is dropped
    // end is set past the whole character, so a two-byte character that is no space is kept whole;
    // a lone lead byte never sets it.
    if (!space) end = at;
  }
  return Text(text.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text) {
  text = Cut(text);
  Text result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t characterStart = at;
    const bool space = text[at] == ' ' || IsFullWidthSpaceAt(text, at);
    if (!StepCharacter(text, at)) break;  // a lone lead byte at the end is dropped
    if (!space) result.append(text.substr(characterStart, at - characterStart));
  }
  return result;
}

Text LowerCase(std::string_view text) {
  text = Cut(text);
  Text result(text);
  std::size_t at = 0;
  // The loop does not use StepCharacter, so a lone lead byte at the end stays and the result keeps
  // the length of the cut text.
  while (at < result.size()) {
    if (IsLead(result[at])) {
      at += 2;  // both bytes stay, even a second byte in the range of A to Z
    } else {
      result[at] = FoldAscii(result[at]);
      ++at;
    }
  }
  return result;
}

std::int32_t ToInteger(std::string_view text) {
  text = Cut(text);
  // Full-width forms to their ASCII characters first.
  Text plain;
  plain.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // A lead byte with no byte after it goes to the other branch and is copied alone.
    if (c >= 0x80 && at + 1 < text.size()) {
      const unsigned char trail = static_cast<unsigned char>(text[at + 1]);
      // Example: the full-width zero 163 176 becomes 176 - 128 = 48, the ASCII '0'.
      if (c == 163 && trail >= 161 && trail <= 254) {
        plain.push_back(static_cast<char>(trail - 128));
      } else if (c == 161 && trail == 161) {
        plain.push_back(' ');
      } else {
        // Other two-byte characters stay as they are; they end the digit run later.
        plain.append(text.substr(at, 2));
      }
      at += 2;
    } else {
      plain.push_back(static_cast<char>(c));
      ++at;
    }
  }
  // Skips spaces and the bytes \t through \r, the full-width space now among the spaces.
  std::size_t at = 0;
  while (at < plain.size() && (plain[at] == ' ' || (plain[at] >= '\t' && plain[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < plain.size() && (plain[at] == '+' || plain[at] == '-')) {
    negative = plain[at] == '-';
    ++at;
  }
  std::uint32_t value = 0;  // wraps modulo 2^32
  for (; at < plain.size() && plain[at] >= '0' && plain[at] <= '9'; ++at) {
    // Example: "4294967297" wraps to 1.
    value = value * 10u + static_cast<std::uint32_t>(plain[at] - '0');
  }
  // Negation modulo 2^32: for "-5" value 5 becomes 4294967291, which the cast turns back into -5.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

Text CharText(int code) {
  // Only the low byte counts: code 321 gives 'A', and code 256 gives 0 and so the empty text.
  const char byte = static_cast<char>(static_cast<unsigned int>(code) & 0xFFu);
  if (byte == 0) return {};
  return Text(1, byte);
}

Text TextOfBuffer(const Bytes& buffer) {
  const auto zero = std::find(buffer.begin(), buffer.end(), std::uint8_t{0});
  return Text(buffer.begin(), zero);
}

Bytes BytesOfText(std::string_view text) {
  text = Cut(text);
  return Bytes(text.begin(), text.end());
}

Bytes BufferLeft(const Bytes& buffer, int n) {
  if (n <= 0) return {};
  const std::size_t keep = std::min(buffer.size(), static_cast<std::size_t>(n));
  return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(keep));
}

Bytes BlankBuffer(int n) {
  if (n <= 0) return {};
  return Bytes(static_cast<std::size_t>(n), 0);
}

Text BlankText(int n) {
  if (n < 1) return {};
  return Text(static_cast<std::size_t>(n), ' ');
}

Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                 int start, bool ignoreCase) {
  text = Cut(text);
  const Text startText = ReplaceText(startMarker, "#引号", "\"");
  const Text endText = ReplaceText(endMarker, "#引号", "\"");
  int p = Find(text, startText, start, ignoreCase);
  if (p != kNotFound) {
    // At most one past the end: the marker lies within the text.
    p = ClampLength(static_cast<std::size_t>(p) + startText.size());
  }
  // When p is -1 this Find uses start 1, but its result is then ignored. An empty end marker makes
  // q 1, so q - p is not positive and Middle gives the empty text.
  const int q = Find(text, endText, p, ignoreCase);
  if (p == kNotFound || q == kNotFound) return {};
  // Example: "a[bc]d" with "[" and "]": p is 2 + 1 = 3, q is 5, and Middle(text, 3, 2) is "bc".
  return Middle(text, p, q - p);
}

Text Utf8BytesToGbkText(const Bytes& utf8) {
  if (utf8.empty()) return {};
  // Every byte is converted, zero bytes too; the text ends at the first zero.
  const std::string_view bytes(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  // Utf8ToGbk converts every byte, zero bytes included, so the zero characters come out as zero
  // bytes that the next line cuts at.
  Text converted = Utf8ToGbk(bytes);
  converted.resize(Cut(converted).size());
  return converted;
}

// The same conversion as Utf8TextToGbk, cut at the first zero byte.
Text Utf8TextToAnsi(std::string_view utf8) { return Utf8TextToGbk(utf8); }

}  // namespace plimsar
