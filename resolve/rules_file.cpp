/*
 * Turns the UTF-8 TOML text of a rules file into site rules. ParseRules parses the whole text,
 * reports every top-level key other than rule, and hands each [[rule]] table to ReadRule. ReadRule
 * checks the table's keys and their types, then its pattern, player template and referer. Mistakes
 * gather in one list with their line. A bad rule is left out while the rules around it are kept.
 * Every text is converted from UTF-8 to code page 936 before it is stored.
 */
#include "resolve/rules_file.h"

#include <string>

// No exceptions cross the parser: a parse gives a result that holds either the
// document or the error with its position, on every toolchain alike.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "regex/regex_object.h"

namespace plimsar {

namespace {

// The line a node starts on, or `fallback` when the parser kept none.
int LineOf(const toml::node& node, int fallback) {
  // A line of 0 means the parser kept no position, so the caller's line is used instead.
  const auto line = static_cast<int>(node.source().begin.line);
  return line > 0 ? line : fallback;
}

// A mistake with its English detail (the parser's or the key's) after a
// Chinese lead-in.
RuleFileError Mistake(int line, std::string_view lead, std::string_view utf8Detail = {}) {
  Text what(lead);
  // The detail is converted, so the whole message is in code page 936.
  if (!utf8Detail.empty()) what.append(Utf8TextToAnsi(utf8Detail));
  return {line, what};
}

// Reads one [[rule]] table into `rule`; false with a mistake added when the
// table cannot be a rule.
bool ReadRule(const toml::table& table, int line, SiteRule& rule, std::vector<RuleFileError>& errors) {
  const toml::node* page = nullptr;
  const toml::node* address = nullptr;
  bool good = true;
  // Every key is checked before returning, so one table can report several unknown or mistyped
  // keys at once.
  for (const auto& [key, value] : table) {
    const int keyLine = LineOf(value, line);
    const std::string_view name = key.str();
    if (name != "name" && name != "page" && name != "address" && name != "player" && name != "referer") {
      errors.push_back(Mistake(keyLine, "未知的键：", name));
      good = false;
      continue;
    }
    if (!value.is_string()) {
      errors.push_back(Mistake(keyLine, "值须为字符串：", name));
      good = false;
      continue;
    }
    const Text text = Utf8TextToAnsi(*value.value<std::string_view>());
    if (name == "name") {
      rule.name = text;
    } else if (name == "player") {
      rule.player = text;
    } else if (name == "referer") {
      rule.referer = text;
    } else {
      (name == "page" ? page : address) = &value;
      rule.pattern = text;
      rule.subject = name == "page" ? RuleSubject::kPage : RuleSubject::kAddress;
    }
  }
  if (!good) return false;
  // The missing-key checks all run before returning, so a table lacking name and player gets two
  // mistakes.
  if (!table.contains("name")) errors.push_back(Mistake(line, "缺少键：name"));
  if (!table.contains("player")) errors.push_back(Mistake(line, "缺少键：player"));
  if (page == nullptr && address == nullptr) errors.push_back(Mistake(line, "缺少键：page 或 address"));
  if (page != nullptr && address != nullptr) {
    errors.push_back(Mistake(line, "page 与 address 只能有一个"));
    return false;
  }
  if (!table.contains("name") || !table.contains("player") || (page == nullptr && address == nullptr)) return false;

  const toml::node& patternNode = page != nullptr ? *page : *address;
  // The pattern is compiled on the same engine the rules run on, so a pattern that engine refuses
  // is caught here and not during a play. An empty pattern is refused as well.
  RegexObject check(kSiteRuleEngine);
  if (rule.pattern.empty() || !check.Create(rule.pattern, "")) {
    // The detail is the pattern as written in the file, still in UTF-8.
    errors.push_back(Mistake(LineOf(patternNode, line), "正则表达式有误：", *patternNode.value<std::string_view>()));
    return false;
  }
  if (!IsValidPlayerTemplate(rule.player)) {
    // The table is known to contain player by this point, so get does not return null.
    errors.push_back(Mistake(LineOf(*table.get("player"), line), "player 中的 $ 只能写作 $1 到 $9 或 $$"));
    return false;
  }
  // The referer is checked only when one is given.
  if (!rule.referer.empty() && !IsPlayerAddress(rule.referer)) {
    errors.push_back(Mistake(LineOf(*table.get("referer"), line), "referer 须为 http:// 或 https:// 网址"));
    return false;
  }
  return true;
}

}  // namespace

ParsedRules ParseRules(std::string_view utf8Text) {
  ParsedRules parsed;
  toml::parse_result result = toml::parse(utf8Text);
  if (!result) {
    const toml::parse_error& error = result.error();
    // A parse failure gives one mistake at the parser's line and no rules at all.
    parsed.errors.push_back(
        Mistake(static_cast<int>(error.source().begin.line), "无法解析：", error.description()));
    return parsed;
  }
  const toml::table& document = result.table();
  for (const auto& [key, value] : document) {
    if (key.str() != "rule") parsed.errors.push_back(Mistake(LineOf(value, 1), "未知的键：", key.str()));
  }
  const toml::node* rules = document.get("rule");
  if (rules == nullptr) return parsed;
  const toml::array* array = rules->as_array();
  if (array == nullptr) {
    // Covers rule written as a plain value, such as rule = 'x', instead of an array of tables.
    parsed.errors.push_back(Mistake(LineOf(*rules, 1), "rule 须写作 [[rule]] 表"));
    return parsed;
  }
  for (const toml::node& element : *array) {
    const int line = LineOf(element, LineOf(*rules, 1));
    const toml::table* table = element.as_table();
    if (table == nullptr) {
      parsed.errors.push_back(Mistake(line, "rule 须写作 [[rule]] 表"));
      continue;
    }
    SiteRule rule;
    // A rule is added only when ReadRule accepts it, while its mistakes are already in the list
    // either way.
    if (ReadRule(*table, line, rule, parsed.errors)) parsed.rules.push_back(std::move(rule));
  }
  return parsed;
}

}  // namespace plimsar
