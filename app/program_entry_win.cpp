/*
 * Reads an environment variable through the wide Windows API, converting its UTF-16 value to code
 * page 936.
 */
#include <windows.h>

#include <string>

#include "app/program_entry.h"
#include "text/codepage.h"

namespace plimsar {

Text EnvironmentText(std::string_view name) {
  const std::wstring wideName(name.begin(), name.end());  // ASCII names widen byte by byte
  // Without a buffer the call returns the length including the terminator, so 0 means unset.
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return Text();
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  if (n == 0 || n >= size) return Text();
  return FromUtf16(CodePage::kGbk, std::u16string(value.begin(), value.begin() + n));
}

}  // namespace plimsar
