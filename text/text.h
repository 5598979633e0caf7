// The text model of the program and the text operations everything else is
// written with.
//
// A Text is a string of code page 936 bytes: a byte of 128 or more starts a
// two-byte character together with the byte after it. A text ends at its first
// zero byte, if it holds one: every operation here reads its text arguments only
// up to that byte. Lengths and positions count bytes; positions are 1-based and
// a search that finds nothing gives -1. Bytes is a buffer that carries its own
// length and may hold zero bytes.
//
// Searches "step by character": a scan moves one byte at a time, but a byte of
// 128 or more is passed over together with the byte after it, so matches are
// tried only at character starts counted from where the scan begins; such a byte
// followed by the end of the text ends the scan there.
#ifndef PLIMSAR_TEXT_TEXT_H_
#define PLIMSAR_TEXT_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

// A code page 936 text. Narrow string literals of the program are compiled as
// code page 936, so "关" here is the two bytes 0xB9 0xD8.
using Text = std::string;

// A byte buffer: any bytes, zero bytes included.
using Bytes = std::vector<std::uint8_t>;

// The result of a search that finds nothing.
inline constexpr int kNotFound = -1;

// Length in bytes up to the first zero byte.
int TextLength(std::string_view text);

// Position of the first occurrence of `sought` at or after byte position
// max(start, 1), stepping by character; -1 when there is none or when `start`
// lies past the end. With `ignoreCase` the letters A-Z and a-z match each other.
// An empty `sought` gives 1 when the searched part is not empty, else -1.
int Find(std::string_view text, std::string_view sought, int start = 1, bool ignoreCase = false);

// Position of the last occurrence of `sought`. Without `start` the whole text is
// searched; with start p only occurrences lying wholly within the first p - 1
// bytes count (p <= 1 gives -1, p past the end searches the whole text). Empty
// `sought` as in Find.
int FindReverse(std::string_view text, std::string_view sought,
                std::optional<int> start = std::nullopt, bool ignoreCase = false);

// The first n bytes; the whole text when n >= length; empty when n <= 0.
Text Left(std::string_view text, int n);

// The last n bytes; the whole text when n >= length; empty when n <= 0.
Text Right(std::string_view text, int n);

// n bytes from position p, fewer when the text ends first; empty when p < 1,
// p > length or n <= 0.
Text Middle(std::string_view text, int p, int n);

// Copies the bytes before `start` unchanged, then scans by character and
// replaces each occurrence of `sought` (letter case ignored unless
// `caseSensitive`), going on after it; after `count` replacements (a negative
// count means all) the rest is copied unchanged. An empty text, an empty sought
// text, a start past the end or a count of 0 give the text unchanged. A lone
// lead byte at the end of the text is dropped.
Text ReplaceText(std::string_view text, std::string_view sought, std::string_view replacement = {},
                 int start = 1, int count = -1, bool caseSensitive = true);

// Splits on `delimiter` (exact bytes), scanning by character. Inner empty pieces
// are kept; what follows the last delimiter is a piece only when not empty. An
// empty text or a max of 0 (or less) gives no pieces; an empty delimiter gives
// the whole text as one piece; with a max of k the split stops at the k-th
// delimiter and the rest is dropped. No `maxPieces` means unlimited.
std::vector<Text> Split(std::string_view text, std::string_view delimiter = ",",
                        std::optional<int> maxPieces = std::nullopt);

// Removes the leading and trailing runs of half-width spaces (byte 32) and
// full-width spaces (bytes 161 161). A lone lead byte at the end is dropped.
Text Trim(std::string_view text);

// Removes every half-width and full-width space. A lone lead byte at the end is
// dropped.
Text RemoveSpaces(std::string_view text);

// A-Z become a-z; two-byte characters are passed over unchanged.
Text LowerCase(std::string_view text);

// Full-width ASCII forms (163 161 .. 163 254) become ASCII and the full-width
// space a space; then white space is skipped, an optional sign read and decimal
// digits read. No digits give 0; values beyond 32 bits wrap modulo 2^32.
std::int32_t ToInteger(std::string_view text);

// A one-byte text holding the low byte of `code`; code 0 gives the empty text.
Text CharText(int code);

// The buffer's bytes up to its first zero byte, or all of them.
Text TextOfBuffer(const Bytes& buffer);

// The text's bytes (up to its first zero byte), without a terminator.
Bytes BytesOfText(std::string_view text);

// The first n bytes; the whole buffer when n >= its length; empty when n <= 0.
Bytes BufferLeft(const Bytes& buffer, int n);

// n zero bytes; empty when n <= 0.
Bytes BlankBuffer(int n);

// n spaces; empty when n < 1.
Text BlankText(int n);

// The text strictly between the first `startMarker` at or after `start` and the
// first `endMarker` after it; empty when either is missing. "#引号" in either
// marker stands for a double quote.
Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                 int start = 1, bool ignoreCase = false);

// UTF-8 bytes (zero bytes included) to a code page 936 text; the text ends at
// the first zero character. Bad UTF-8 and characters code page 936 lacks come
// out as the conversions' replacement and default characters.
Text Utf8BytesToGbkText(const Bytes& utf8);

// A text whose bytes are UTF-8 to a code page 936 text.
Text Utf8TextToAnsi(std::string_view utf8);

}  // namespace plimsar

#endif  // PLIMSAR_TEXT_TEXT_H_
