// Where the site rules come from, in the order they are tried: the built-in
// rules, the user's rules file, the rules file shipped with the program. Each
// mini play takes a snapshot of them as the files are at that moment.
#ifndef PLIMSAR_RESOLVE_RULE_SET_H_
#define PLIMSAR_RESOLVE_RULE_SET_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resolve/rules_file.h"
#include "resolve/site_rules.h"
#include "text/text.h"

namespace plimsar {

// A rules file: where it is, and how messages name it.
struct RuleFileLocation {
  std::filesystem::path path;
  Text shownPath;  // code page 936
};

// The user's rules file: $XDG_CONFIG_HOME/plimsar/rules.toml (~/.config when
// unset) on Linux, %APPDATA%\Plimsar\rules.toml on Windows. Nothing when the
// environment names no such folder.
std::optional<RuleFileLocation> UserRulesFile();

// The rules file shipped with the program: the install's data folder on Linux
// (the source tree's copy for a program run from its build tree), beside the
// executable on Windows.
std::optional<RuleFileLocation> ShippedRulesFile();

// The rules in the order they are tried.
using RuleSet = std::vector<SiteRule>;

// The rules files of one run, read again whenever they changed. Never writes
// either file.
class RuleFiles {
 public:
  // The files in the order their rules follow the built-ins.
  explicit RuleFiles(std::vector<RuleFileLocation> files);

  // The user's file, then the shipped one (those that have a place).
  static RuleFiles OfThisProgram();

  // The built-in rules (see BuiltInRules) followed by the good rules of each
  // file as it is now; a missing file gives no rules. The mistakes of a file
  // whose bytes differ from the last time they were reported are appended to
  // `newReports`, one message per mistake naming the file and the line.
  RuleSet Snapshot(std::string_view tudouWebHost, std::vector<Text>* newReports);

 private:
  // One file, with its bytes and rules as last read.
  struct Entry {
    RuleFileLocation location;
    std::optional<std::string> bytes;  // nothing for a file that could not be read
    bool read = false;                 // read at least once
    ParsedRules parsed;
  };
  std::vector<Entry> files_;
};

// The message for one mistake of the file named `shownPath`.
Text RuleFileMessage(std::string_view shownPath, const RuleFileError& error);

}  // namespace plimsar

#endif  // PLIMSAR_RESOLVE_RULE_SET_H_
