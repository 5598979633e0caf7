// The text format of the settings file that keeps the settings store where
// there is no registry.
//
// A first line "# plimsar settings", then one value per line: "<path>=<value>",
// both escaped (%XX for '%', '=', and control bytes). Paths compare as the
// registry compares names: the letters A-Z and a-z alike, in the key path and
// in the value name. A line that does not parse, a last line without its
// newline included, is skipped and marks the content damaged.
#ifndef PLIMSAR_APP_SETTINGS_FILE_H_
#define PLIMSAR_APP_SETTINGS_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace plimsar {

// One value of the settings file.
struct SettingsEntry {
  Text path;   // the full settings path as written
  Text value;  // the text
  Text key;    // the path as compared: split, and A-Z lowered
};

// The values of a settings file, one entry per path.
struct SettingsFileContent {
  std::vector<SettingsEntry> entries;  // in the order of their first line
  bool damaged = false;                // some line did not parse
};

// The values in `bytes`. Of several lines for one path the last one counts.
// Takes time in step with the size of `bytes`.
SettingsFileContent ParseSettingsFile(std::string_view bytes);

// The file bytes that hold the values of `content`, header first.
std::string FormatSettingsFile(const SettingsFileContent& content);

// The entry for `path`, or null when there is none.
const SettingsEntry* FindSettingsEntry(const SettingsFileContent& content, std::string_view path);

// Sets the value at `path` (both cut at a zero byte), adding an entry when the
// path has none.
void SetSettingsEntry(SettingsFileContent* content, std::string_view path, std::string_view value);

}  // namespace plimsar

#endif  // PLIMSAR_APP_SETTINGS_FILE_H_
