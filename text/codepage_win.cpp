// The conversions are the platform's own: MultiByteToWideChar and
// WideCharToMultiByte.
#include "text/codepage.h"

#include <windows.h>

#include <climits>

namespace plimsar {

namespace {

// Code page 936 for kGbk; any other value converts as UTF-8.
UINT CodePageId(CodePage codePage) { return codePage == CodePage::kGbk ? 936 : CP_UTF8; }

// The calls take int lengths; longer inputs are not converted.
bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

// The first call, with no output buffer, learns how many UTF-16 units are needed; the second fills
// a buffer of that size. The explicit length means zero bytes inside `bytes` are converted too.
std::optional<std::u16string> MultiByteToWide(CodePage codePage, std::string_view bytes, DWORD flags) {
  // An empty input is answered here: a zero length would make the platform call return 0, which
  // the checks below read as failure.
  if (bytes.empty()) return std::u16string();
  if (!FitsInt(bytes.size())) return std::nullopt;
  const UINT id = CodePageId(codePage);
  const int length = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(id, flags, bytes.data(), length, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string units(static_cast<std::size_t>(n), u'\0');
  const int written = MultiByteToWideChar(id, flags, bytes.data(), length,
                                          reinterpret_cast<wchar_t*>(units.data()), n);
  if (written <= 0) return std::nullopt;
  units.resize(static_cast<std::size_t>(written));
  return units;
}

std::optional<std::string> WideToMultiByte(CodePage codePage, std::u16string_view units, bool strict) {
  if (units.empty()) return std::string();
  if (!FitsInt(units.size())) return std::nullopt;
  const UINT id = CodePageId(codePage);
  const int length = static_cast<int>(units.size());
  const wchar_t* source = reinterpret_cast<const wchar_t*>(units.data());
  // Strict UTF-8 refuses unpaired surrogates; strict code page 936 watches the
  // used-default flag (which CP_UTF8 does not accept).
  const DWORD flags = (strict && codePage == CodePage::kUtf8) ? WC_ERR_INVALID_CHARS : 0;
  BOOL usedDefault = FALSE;
  // The used-default flag is requested only for strict code page 936; either call may set it, and
  // a set flag turns the result into nullopt.
  BOOL* usedDefaultOut = (strict && codePage == CodePage::kGbk) ? &usedDefault : nullptr;
  const int n = WideCharToMultiByte(id, flags, source, length, nullptr, 0, nullptr, usedDefaultOut);
  if (n <= 0) return std::nullopt;
  // Tested after the sizing pass, so no buffer is allocated for a text that is refused.
  if (usedDefault) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  const int written =
      WideCharToMultiByte(id, flags, source, length, bytes.data(), n, nullptr, usedDefaultOut);
  if (written <= 0 || usedDefault) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(written));
  return bytes;
}

}  // namespace

std::u16string ToUtf16(CodePage codePage, std::string_view bytes) {
  // Any failure, inputs longer than INT_MAX bytes included, gives an empty result.
  return MultiByteToWide(codePage, bytes, 0).value_or(std::u16string());
}

std::string FromUtf16(CodePage codePage, std::u16string_view units) {
  return WideToMultiByte(codePage, units, false).value_or(std::string());
}

std::optional<std::u16string> ToUtf16Strict(CodePage codePage, std::string_view bytes) {
  // MB_ERR_INVALID_CHARS makes a malformed byte sequence fail the call, which comes back as
  // nullopt instead of replacement characters.
  return MultiByteToWide(codePage, bytes, MB_ERR_INVALID_CHARS);
}

std::optional<std::string> FromUtf16Strict(CodePage codePage, std::u16string_view units) {
  return WideToMultiByte(codePage, units, true);
}

std::string FromUtf16CompositeCheck(std::u16string_view units) {
  if (units.empty() || !FitsInt(units.size())) return {};
  const auto* source = reinterpret_cast<const wchar_t*>(units.data());
  const int length = static_cast<int>(units.size());
  // Fixed to code page 936 with WC_COMPOSITECHECK and no used-default report, so characters the
  // code page lacks are not detected.
  const int n = WideCharToMultiByte(936, WC_COMPOSITECHECK, source, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string bytes(static_cast<std::size_t>(n), '\0');
  const int written = WideCharToMultiByte(936, WC_COMPOSITECHECK, source, length, bytes.data(), n, nullptr, nullptr);
  // A failed second pass leaves an empty string rather than n zero bytes.
  bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return bytes;
}

std::string Utf8ToGbk(std::string_view utf8) {
  // Both steps are lenient, so zero bytes pass through and any failure gives an empty text.
  return FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, utf8));
}

std::string Utf8TextToGbk(std::string_view utf8) {
  // Cuts at the first zero byte before converting, so nothing after it reaches the converters.
  const std::size_t zero = utf8.find('\0');
  return Utf8ToGbk(zero == std::string_view::npos ? utf8 : utf8.substr(0, zero));
}

}  // namespace plimsar
