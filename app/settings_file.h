// The text format of the settings file that keeps the settings store where
// there is no registry.
//
// A first line "# plimsar settings, UTF-8", then one value per line: "<path>=<value>",
// both escaped (%XX for '%', '=', and control bytes). Paths compare as the
// registry compares names: the letters A-Z and a-z alike, in the key path and
// in the value name. A line that does not parse, a last line without its
// newline included, is skipped and marks the content damaged.
//
// The file is UTF-8, as every text file of a Linux desktop; inside the program
// the values are code page 936 texts. A path or value that is not a well-formed
// code page 936 text (any bytes can be written) keeps its bytes through %XX
// escapes of all its bytes above 0x7F. Earlier versions wrote the file in code
// page 936 under the first line "# plimsar settings": such a file, and one
// without a first line that is not valid UTF-8, is read as code page 936, and
// the next write rewrites it in UTF-8.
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
  bool codePage936 = false;            // read as an earlier version's file
};

// The values in `bytes`. Of several lines for one path the last one counts.
// Takes time in step with the size of `bytes`.
SettingsFileContent ParseSettingsFile(std::string_view bytes);

// The file bytes (UTF-8) that hold the values of `content`, header first.
std::string FormatSettingsFile(const SettingsFileContent& content);

// The entry for `path`, or null when there is none.
const SettingsEntry* FindSettingsEntry(const SettingsFileContent& content, std::string_view path);

// Sets the value at `path` (both cut at a zero byte), adding an entry when the
// path has none.
void SetSettingsEntry(SettingsFileContent* content, std::string_view path, std::string_view value);

}  // namespace plimsar

#endif  // PLIMSAR_APP_SETTINGS_FILE_H_
