/*
 * Converts UTF-8 to GBK on Windows in two strict passes through UTF-16. Each pass first asks for
 * the size with no output buffer, then fills a buffer of that size. Malformed input or a character
 * the code page lacks gives empty bytes.
 */
#include "notices/gbk_conversion.h"

#include <windows.h>

#include <climits>
#include <string>

namespace {
constexpr UINT kGbkCodePage = 936;
}  // namespace

Bytes ConvertUtf8ToGbk(const Bytes& utf8) {
  // The Win32 calls take int lengths, so a larger buffer is refused rather than cut short.
  if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return {};
  const auto* in = reinterpret_cast<const char*>(utf8.data());
  const int inLength = static_cast<int>(utf8.size());
  // MB_ERR_INVALID_CHARS makes any malformed sequence fail the whole call.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, inLength, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  // The filling call must give exactly the count the sizing call reported; any other count is
  // treated as failure.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, inLength, wide.data(), units) != units) {
    return {};
  }
  // A character the code page lacks shows only as the used-default flag.
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(kGbkCodePage, 0, wide.data(), units, nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return {};
  Bytes out(static_cast<size_t>(size));
  usedDefault = FALSE;
  if (WideCharToMultiByte(kGbkCodePage, 0, wide.data(), units, reinterpret_cast<char*>(out.data()), size,
                          nullptr, &usedDefault) != size ||
      usedDefault) {
    return {};
  }
  return out;
}
