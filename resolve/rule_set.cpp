#include "resolve/rule_set.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace plimsar {

namespace {

// Far above any hand-written rules file; a bigger one is refused as a mistake
// rather than read into memory.
constexpr std::uintmax_t kMaxRulesFileBytes = 1 << 20;

// The bytes of the file at `path`; nothing when it is missing or unreadable.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxRulesFileBytes) break;
  }
  return bytes;
}

}  // namespace

RuleFiles::RuleFiles(std::vector<RuleFileLocation> files) {
  for (RuleFileLocation& location : files) files_.push_back(Entry{std::move(location), std::nullopt, false, {}});
}

RuleFiles RuleFiles::OfThisProgram() {
  std::vector<RuleFileLocation> files;
  if (auto user = UserRulesFile()) files.push_back(std::move(*user));
  if (auto shipped = ShippedRulesFile()) files.push_back(std::move(*shipped));
  return RuleFiles(std::move(files));
}

RuleSet RuleFiles::Snapshot(std::string_view tudouWebHost, std::vector<Text>* newReports) {
  RuleSet rules = BuiltInRules(tudouWebHost);
  for (Entry& entry : files_) {
    // Reading a small file and comparing its bytes is the cheap check: the
    // rules are parsed again only when the bytes changed.
    std::optional<std::string> bytes = ReadFileBytes(entry.location.path);
    if (!entry.read || bytes != entry.bytes) {
      entry.read = true;
      entry.bytes = std::move(bytes);
      entry.parsed = {};
      if (entry.bytes && entry.bytes->size() > kMaxRulesFileBytes) {
        entry.parsed.errors.push_back({1, "文件过大"});
      } else if (entry.bytes) {
        entry.parsed = ParseRules(*entry.bytes);
      }
      if (newReports != nullptr) {
        for (const RuleFileError& error : entry.parsed.errors) {
          newReports->push_back(RuleFileMessage(entry.location.shownPath, error));
        }
      }
    }
    rules.insert(rules.end(), entry.parsed.rules.begin(), entry.parsed.rules.end());
  }
  return rules;
}

Text RuleFileMessage(std::string_view shownPath, const RuleFileError& error) {
  return "规则文件 " + Text(shownPath) + " 第 " + std::to_string(error.line) + " 行：" + error.what;
}

}  // namespace plimsar
