/*
 * Splits a settings path into its key path and value name, stepping over two-byte characters so
 * that their second byte never counts as a backslash.
 */
#include "app/settings_store.h"

namespace plimsar {

SettingPath SplitSettingPath(std::string_view path) {
  // The path ends at its first zero byte, so "a\b\0\c" splits into "a" and "b".
  path = path.substr(0, static_cast<std::size_t>(TextLength(path)));
  std::size_t split = std::string_view::npos;
  for (std::size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte >= 0x80) {
      i += 2;  // a two-byte character: its second byte never splits
    } else {
      if (byte == '\\') split = i;
      ++i;
    }
  }
  if (split == std::string_view::npos) return {Text(), Text(path)};
  return {Text(path.substr(0, split)), Text(path.substr(split + 1))};
}

}  // namespace plimsar
