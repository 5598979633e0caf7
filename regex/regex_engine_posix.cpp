// Off Windows there is no VBScript.RegExp component and no COM to initialise.
#include "regex/regex_engine.h"

namespace plimsar {

std::unique_ptr<RegexEngine> CreateComponentRegexEngine() { return nullptr; }

RegexThreadScope::RegexThreadScope() = default;

RegexThreadScope::~RegexThreadScope() = default;

}  // namespace plimsar
