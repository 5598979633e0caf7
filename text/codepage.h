// Conversions between the program's byte texts and UTF-16, with the meaning of
// the Windows conversions (MultiByteToWideChar / WideCharToMultiByte with flags 0
// and no default character given). On Windows they are those calls; elsewhere a
// table-driven code page 936 codec and a UTF-8 decoder of our own, which give the
// same results (a conformance test compares the two on every one- and two-byte
// input and every code unit, as the conversions behave under Wine).
//
// What bad input becomes, in both implementations:
// - Code page 936 to UTF-16: a lead byte (0x81..0xFE) with any byte but zero
//   after it is one character; a pair without a character (trail byte below
//   0x40, 0x7F or 0xFF) becomes one '?' (U+003F). A lead byte at the end or
//   before a zero byte becomes '?' and the zero byte stays. 0x80 is the euro
//   sign and 0xFF U+F8F5, which the strict form nonetheless refuses.
// - UTF-8 to UTF-16: each bad sequence becomes one U+FFFD. A bad sequence is a
//   byte that starts none (80..C1, F5..FF), or a start byte with the
//   continuation bytes that were valid so far (overlong forms, encoded
//   surrogates and values past U+10FFFF fail at the first byte that shows it);
//   a sequence cut short by the end of the input takes the whole rest of the
//   input, even ASCII, as one bad sequence.
// - UTF-16 to code page 936: a character without a code becomes '?' (0x3F),
//   unpaired surrogates, U+FFFD and supplementary characters (two '?') included;
//   about 400 characters are written with a look-alike code (best fit, e.g.
//   U+00E2 as "a"), which the strict form accepts.
// - UTF-16 to UTF-8: an unpaired surrogate becomes EF BF BD (U+FFFD).
#ifndef PLIMSAR_TEXT_CODEPAGE_H_
#define PLIMSAR_TEXT_CODEPAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace plimsar {

// The code pages the program converts with.
enum class CodePage {
  kGbk,   // code page 936
  kUtf8,  // CP_UTF8
};

// Bytes in `codePage` to UTF-16 code units (no terminator added; a zero byte
// converts to a zero unit). Invalid sequences become the replacement character.
std::u16string ToUtf16(CodePage codePage, std::string_view bytes);

// UTF-16 code units to bytes in `codePage`. Characters the code page lacks become
// its default character.
std::string FromUtf16(CodePage codePage, std::u16string_view units);

// As ToUtf16, but nothing when any byte sequence is invalid.
std::optional<std::u16string> ToUtf16Strict(CodePage codePage, std::string_view bytes);

// As FromUtf16, but nothing when any character is missing from the code page.
std::optional<std::string> FromUtf16Strict(CodePage codePage, std::u16string_view units);

// UTF-16 code units to code page 936 bytes as WideCharToMultiByte(936,
// WC_COMPOSITECHECK) gives them: a character followed by a combining mark that
// composes with it into one character the code page can write becomes that
// character; everything else as in FromUtf16.
std::string FromUtf16CompositeCheck(std::u16string_view units);

// UTF-8 bytes to code page 936 bytes: always equal to
// FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, utf8)), done in one pass
// where the platform allows.
std::string Utf8ToGbk(std::string_view utf8);

// Utf8ToGbk of the bytes before the first zero byte (all of them when there is
// none): a UTF-8 text to a code page 936 text.
std::string Utf8TextToGbk(std::string_view utf8);

}  // namespace plimsar

#endif  // PLIMSAR_TEXT_CODEPAGE_H_
