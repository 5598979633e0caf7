// The regular-expression engine behind RegexObject, reduced to what the object
// uses: options, pattern, a run giving the match list, and replacement. Texts
// are UTF-16 code units; positions count code units.
//
// regex_engine_win.cpp drives the system's VBScript.RegExp component through
// COM automation; regex_engine_pcre2.cpp runs PCRE2 (16-bit code units) set up
// to the component's meaning. An object that names no engine gets the component
// whenever it can be created and PCRE2 elsewhere and on a Windows without it;
// an object that names PCRE2 (the site rules: bounded work, no COM, any thread)
// gets PCRE2 on every platform (regex_engine.cpp makes that choice).
#ifndef PLIMSAR_REGEX_REGEX_ENGINE_H_
#define PLIMSAR_REGEX_REGEX_ENGINE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

// The component's options, written in this order: IgnoreCase, Multiline, Global.
struct RegexOptions {
  bool ignoreCase = true;  // letters match regardless of case
  bool multiline = true;   // "^" and "$" also match at line breaks ("\n" or "\r")
  bool global = true;      // every match is collected / replaced, not only the first
};

// The engines behind RegexObject.
enum class RegexEngineKind {
  kComponent,  // the system's VBScript.RegExp component (Windows only)
  kPcre2,      // PCRE2 set up to the component's meaning
};

// The engine's name: "VBScript.RegExp" or "PCRE2".
const char* RegexEngineKindName(RegexEngineKind kind);

// One capture group of a match.
struct RegexGroup {
  std::u16string value;  // the captured text; empty when the group took no part
  bool tookPart = false; // whether the group took part in the match
};

// One match of a run.
struct RegexMatch {
  std::u16string value;            // the matched text
  int firstIndex = 0;              // offset of the match in the subject, in code units
  std::vector<RegexGroup> groups;  // groups 1..n of the pattern, in order
};

// The matches of one run. Shared read-only by the objects that copy it.
class RegexMatchList {
 public:
  virtual ~RegexMatchList() = default;
  // The number of matches.
  virtual int Count() const = 0;
  // Match `index` (0-based); nothing when out of range or when the engine
  // refuses to hand it out. Without `withValue` the match's own text is left
  // empty (it can be a whole page when only a group is wanted).
  virtual std::optional<RegexMatch> Item(int index, bool withValue) const = 0;
};

// One instance of the engine: options and a pattern, run on subjects.
class RegexEngine {
 public:
  virtual ~RegexEngine() = default;
  // Which engine this is.
  virtual RegexEngineKind Kind() const = 0;
  // Writes the options; an option the engine lacks is ignored.
  virtual void SetOptions(const RegexOptions& options) = 0;
  // Sets the pattern. An invalid pattern is not reported here; it makes Execute
  // and Replace fail.
  virtual void SetPattern(std::u16string_view pattern) = 0;
  // The pattern as the engine holds it.
  virtual std::u16string GetPattern() const = 0;
  // Runs the pattern over `subject`; nullptr when the run fails (an invalid
  // pattern, for instance). The list stays valid after the engine is gone.
  virtual std::shared_ptr<const RegexMatchList> Execute(std::shared_ptr<const std::u16string> subject) = 0;
  // `subject` with its matches (or only the first, without Global) replaced by
  // `replacement`, in which $1-$99, $&, $`, $' and $$ stand for the group, the
  // match, the text before it, the text after it and a dollar sign. Nothing on
  // failure.
  virtual std::optional<std::u16string> Replace(const std::u16string& subject,
                                                std::u16string_view replacement) = 0;
};

// A new engine instance: of kind `wanted` when one is named, else the
// component when it can be created and PCRE2 otherwise; nullptr when no engine
// is available. The test seam below overrides both.
std::unique_ptr<RegexEngine> CreateRegexEngine(std::optional<RegexEngineKind> wanted = std::nullopt);

// Whether CreateRegexEngine(`wanted`) may give the COM component, i.e. whether
// the calling thread needs a RegexThreadScope for it.
bool RegexEngineMayUseCom(std::optional<RegexEngineKind> wanted);

// A new instance of the system's VBScript.RegExp component; nullptr when it
// cannot be created (always off Windows).
std::unique_ptr<RegexEngine> CreateComponentRegexEngine();

// A new PCRE2 engine.
std::unique_ptr<RegexEngine> CreatePcre2RegexEngine();

// Test seam: PCRE2 engines created from now on run on the interpreter, as where
// the JIT compiler is unavailable. The program never calls it.
void ForcePcre2InterpreterForTesting(bool forced);

// Test seam: from now on CreateRegexEngine gives only engines of `kind`
// (nullptr where that engine is not available), whatever its caller names;
// nullopt restores the usual choice. The shipped program never calls it; the
// test build calls it when PLIMSAR_REGEX_ENGINE asks (app/program_entry.h).
void ForceRegexEngineForTesting(std::optional<RegexEngineKind> kind);

// What the engine needs on the calling thread for as long as an object lives:
// on Windows one COM initialisation (CoInitialize at construction, CoUninitialize
// at destruction), nothing elsewhere. Every engine reference must be gone before
// the scope ends.
class RegexThreadScope {
 public:
  RegexThreadScope();
  ~RegexThreadScope();
  RegexThreadScope(const RegexThreadScope&) = delete;
  RegexThreadScope& operator=(const RegexThreadScope&) = delete;

 private:
  bool initialised_ = false;
};

}  // namespace plimsar

#endif  // PLIMSAR_REGEX_REGEX_ENGINE_H_
