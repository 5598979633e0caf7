#include "regex/regex_engine.h"

namespace plimsar {

namespace {

std::optional<RegexEngineKind> forcedKind;

}  // namespace

const char* RegexEngineKindName(RegexEngineKind kind) {
  return kind == RegexEngineKind::kComponent ? "VBScript.RegExp" : "PCRE2";
}

void ForceRegexEngineForTesting(std::optional<RegexEngineKind> kind) { forcedKind = kind; }

std::unique_ptr<RegexEngine> CreateRegexEngine(std::optional<RegexEngineKind> wanted) {
  if (forcedKind) wanted = forcedKind;
  if (wanted) {
    return *wanted == RegexEngineKind::kComponent ? CreateComponentRegexEngine() : CreatePcre2RegexEngine();
  }
  // The platform's component whenever it exists; PCRE2 in its place where it
  // does not (off Windows, or a Windows whose VBScript is disabled or removed).
  if (auto component = CreateComponentRegexEngine()) return component;
  return CreatePcre2RegexEngine();
}

bool RegexEngineMayUseCom(std::optional<RegexEngineKind> wanted) {
  if (forcedKind) wanted = forcedKind;
  return !wanted || *wanted == RegexEngineKind::kComponent;
}

}  // namespace plimsar
