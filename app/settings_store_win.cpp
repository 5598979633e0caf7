// The settings store in the registry, under HKEY_LOCAL_MACHINE as the program
// has always kept it. A machine-wide write needs rights an ordinary user lacks;
// when it is refused the value goes under HKEY_CURRENT_USER with the same key,
// and reading looks there first. A successful machine-wide write removes such a
// per-user copy, so that an older value there cannot hide the new one.
//
// Names and texts cross to the registry as UTF-16, converted from code page 936
// explicitly, so Chinese names are right whatever the system's ANSI code page.
#include <windows.h>

#include <string>
#include <vector>

#include "app/settings_store.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

std::wstring Wide(std::string_view text) {
  text = text.substr(0, static_cast<std::size_t>(TextLength(text)));
  std::u16string units = ToUtf16(CodePage::kGbk, text);
  return std::wstring(units.begin(), units.end());
}

Text Narrow(const std::wstring& units) {
  return FromUtf16(CodePage::kGbk, std::u16string(units.begin(), units.end()));
}

struct WidePath {
  std::wstring key;
  std::wstring name;
};

WidePath WideSplit(std::string_view path) {
  SettingPath split = SplitSettingPath(path);
  return {Wide(split.key), Wide(split.name)};
}

// The value's type and raw data; false when the key does not open for reading
// or the value cannot be queried.
bool QueryValue(HKEY root, const WidePath& path, DWORD* type, std::vector<BYTE>* data) {
  HKEY key;
  if (RegOpenKeyExW(root, path.key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(key, path.name.c_str(), nullptr, type, nullptr, &size);
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    data->assign(size + sizeof(wchar_t), 0);  // room for a terminator the data may lack
    DWORD got = size;
    rc = RegQueryValueExW(key, path.name.c_str(), nullptr, type, data->data(), &got);
    if (rc == ERROR_SUCCESS) {
      data->resize(got);
      break;
    }
    if (rc != ERROR_MORE_DATA) break;
    size = got;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool FindValue(const WidePath& path, DWORD* type, std::vector<BYTE>* data) {
  return QueryValue(HKEY_CURRENT_USER, path, type, data) || QueryValue(HKEY_LOCAL_MACHINE, path, type, data);
}

// Opens the key for writing, creating it with all missing levels when it will
// not open; then sets the text.
bool SetText(HKEY root, const WidePath& path, const std::wstring& value) {
  HKEY key;
  if (RegOpenKeyExW(root, path.key.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
      RegCreateKeyExW(root, path.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
          ERROR_SUCCESS) {
    return false;
  }
  // The text's length plus its terminator.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LONG rc =
      RegSetValueExW(key, path.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void RemovePerUserCopy(const WidePath& path) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, path.name.c_str());
  RegCloseKey(key);
}

}  // namespace

bool SettingExists(std::string_view path) {
  DWORD type = 0;
  std::vector<BYTE> data;
  return FindValue(WideSplit(path), &type, &data);
}

Text ReadSetting(std::string_view path) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!FindValue(WideSplit(path), &type, &data)) return Text();
  if (type != REG_SZ && type != REG_EXPAND_SZ) return Text();
  std::wstring units(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  units = units.substr(0, units.find(L'\0'));
  if (type == REG_EXPAND_SZ) {
    DWORD needed = ExpandEnvironmentStringsW(units.c_str(), nullptr, 0);
    if (needed == 0) return Text();
    std::wstring expanded(needed, L'\0');
    if (ExpandEnvironmentStringsW(units.c_str(), expanded.data(), needed) == 0) return Text();
    units = expanded.substr(0, expanded.find(L'\0'));
  }
  return Narrow(units);
}

void WriteSetting(std::string_view path, std::string_view value) {
  const WidePath wide = WideSplit(path);
  const std::wstring text = Wide(value);
  if (SetText(HKEY_LOCAL_MACHINE, wide, text)) {
    RemovePerUserCopy(wide);
  } else {
    SetText(HKEY_CURRENT_USER, wide, text);
  }
}

}  // namespace plimsar
