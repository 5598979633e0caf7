// The settings store: a handful of text values that outlive a run.
//
// Every access names a full path such as "software\Zelvio\图文教程"; it splits at
// its last backslash into the key path and the value name (a backslash byte that
// is the second byte of a two-byte character does not split). On Windows the
// values live in the registry (HKEY_CURRENT_USER first, then HKEY_LOCAL_MACHINE;
// see settings_store_win.cpp); elsewhere in a small settings file.
#ifndef PLIMSAR_APP_SETTINGS_STORE_H_
#define PLIMSAR_APP_SETTINGS_STORE_H_

#include <string>
#include <string_view>

#include "text/text.h"

namespace plimsar {

// Whether the value at `path` exists.
bool SettingExists(std::string_view path);

// The text of the value at `path` (environment variables expanded for an
// expandable value); the empty text when it is missing or not a text.
Text ReadSetting(std::string_view path);

// Writes `value` as the text at `path`, creating the key with all missing
// levels. Failures are not reported.
void WriteSetting(std::string_view path, std::string_view value);

// A settings path cut into its key path and value name.
struct SettingPath {
  Text key;   // everything before the splitting backslash
  Text name;  // everything after it; the whole path when there is no backslash
};

// Splits `path` at its last backslash that is not the second byte of a
// two-byte character.
SettingPath SplitSettingPath(std::string_view path);

#ifndef _WIN32
// The settings file of this user: $PLIMSAR_SETTINGS_FILE when set, else
// $XDG_CONFIG_HOME/plimsar/settings, else $HOME/.config/plimsar/settings.
std::string SettingsFilePath();
#endif

}  // namespace plimsar

#endif  // PLIMSAR_APP_SETTINGS_STORE_H_
