// Where the rules files are on Windows: %APPDATA% for the user's, beside the
// executable for the shipped one; paths are wide and shown in code page 936.
#include <windows.h>

#include <string>

#include "resolve/rule_set.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// A location for a wide path; messages show it in code page 936.
RuleFileLocation LocationOf(const std::wstring& path) {
  const std::u16string units(path.begin(), path.end());
  return {std::filesystem::path(path), FromUtf16(CodePage::kGbk, units)};
}

}  // namespace

std::optional<RuleFileLocation> UserRulesFile() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  return LocationOf(std::wstring(buffer, length) + L"\\Plimsar\\rules.toml");
}

std::optional<RuleFileLocation> ShippedRulesFile() {
  // Beside the executable, in an install and in the build tree alike (the
  // build copies the file there).
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return LocationOf(path + L"rules.toml");
}

}  // namespace plimsar
