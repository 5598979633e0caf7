// Where the rules files are on Linux: the XDG configuration folder for the
// user's, the install's data folder (or the source tree) for the shipped one.
#include <cstdlib>
#include <system_error>

#include "resolve/rule_set.h"

namespace plimsar {

namespace {

// A location for a path whose name is UTF-8 bytes, as Linux file names are.
RuleFileLocation LocationOf(std::filesystem::path path) {
  Text shown = Utf8TextToAnsi(path.string());
  return {std::move(path), std::move(shown)};
}

}  // namespace

std::optional<RuleFileLocation> UserRulesFile() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
    return LocationOf(std::filesystem::path(config) / "plimsar" / "rules.toml");
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return LocationOf(std::filesystem::path(home) / ".config" / "plimsar" / "rules.toml");
}

std::optional<RuleFileLocation> ShippedRulesFile() {
  // An installed program reads the install's copy; one run from anywhere else
  // (its build tree) reads the copy in the source tree it was built from.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && std::filesystem::equivalent(self.parent_path(), PLIMSAR_INSTALL_BINDIR, error) && !error)
    return LocationOf(std::filesystem::path(PLIMSAR_INSTALL_DATADIR) / "plimsar" / "rules.toml");
  return LocationOf(std::filesystem::path(PLIMSAR_SOURCE_DIR) / "resolve" / "rules.toml");
}

}  // namespace plimsar
