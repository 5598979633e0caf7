// The PCRE2 engine (16-bit code units), set up to the meaning of the
// VBScript.RegExp component (documented Windows behaviour):
// - "." matches anything but "\n";
// - without Multiline "^" and "$" match only at the ends of the subject; with it
//   also after and before each "\n" or "\r";
// - IgnoreCase folds letters;
// - ECMAScript escapes (\uhhhh, \xhh, \v, identity escapes such as \h = "h");
//   only (?: (?= and (?! groups;
// - a back-reference to a group that took no part matches the empty text;
// - after an empty match the next search starts one unit further on.
// The engine off Windows, and on Windows when the component cannot be created.
//
// Bounded work. A run gives up, and fails as a run of an invalid pattern does,
// when one start position needs more than kMatchLimit steps or the compiled
// code needs more than kJitStackMax of stack; it never falls back to a slower
// mode. The compiled code counts about one step per character that a lazy
// group passes over, and remembers how far such a scan already failed, so the
// program's patterns (literal text around one lazy group) do work linear in the
// page and reach the limit only on a page with a line of more than ten million
// characters between a rule's start text and its end text.
// Only where the compiler is unavailable (no executable memory) does the
// interpreter run. It has no such memory and restarts its step count at each
// start position, so a one-line page full of a rule's start text (`value="`
// over and over) would cost it time growing with the square of the line; it
// therefore also counts every pattern item it tries over the whole run and
// gives up after kRunStepLimit of them, about seventeen times what the biggest
// page measured needs.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <utility>

#include "regex/regex_engine.h"

namespace plimsar {

namespace {

// Steps allowed from one start position (see the top of this file); PCRE2's
// own default, and three times what the biggest page measured (3 MB on one
// line) needs.
constexpr uint32_t kMatchLimit = 10'000'000;
// The interpreter's frame memory for one run, in KiB. Its frames grow with
// nested groups, not with the characters a lazy group passes over.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
// The compiled code's stack. The program's patterns use a few frames of it,
// under 1 KiB on any page (one per group; a lazy "." repeat needs none per
// character); patterns that repeat groups use some per repetition, and 1 MiB
// lets such a group repeat tens of thousands of times before the run fails.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;
// Pattern items the interpreter may try in one run (all start positions and,
// with Global, all matches together); the third rule over a 3 MB line tries
// about 6 million.
constexpr uint64_t kRunStepLimit = 100'000'000;

// Set by the test seam: compile for the interpreter only.
bool interpreterForced = false;

constexpr char16_t kNotAnyLineBreak[] = u"[^\\n\\r]";

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Rewrites an ECMAScript-style pattern into PCRE2 syntax; nothing when the
// pattern uses a construct the component does not have.
std::optional<std::u16string> TranslatePattern(std::u16string_view pattern, bool multiline) {
  std::u16string out;
  out.reserve(pattern.size() + 16);
  bool inClass = false;
  for (size_t k = 0; k < pattern.size(); ++k) {
    char16_t c = pattern[k];
    if (c == u'\\') {
      if (k + 1 >= pattern.size()) return std::nullopt;  // a trailing backslash
      char16_t e = pattern[++k];
      if (e == u'v') {
        out += u"\\x0b";  // ECMAScript \v is the vertical tab, not a class
      } else if (IsAsciiLetter(e) && std::u16string_view(u"bBcdDfnrsStwWux").find(e) == std::u16string_view::npos) {
        out += e;  // an identity escape: the letter itself
      } else {
        out += u'\\';
        out += e;
      }
      continue;
    }
    if (inClass) {
      if (c == u']') inClass = false;
      if (c == u'[') {
        out += u"\\[";  // no POSIX classes inside a class
        continue;
      }
      out += c;
      continue;
    }
    switch (c) {
      case u'[':
        inClass = true;
        out += c;
        // A "]" right after "[" or "[^" closes the class: "[]" and "[^]" are empty
        // and "anything" classes (PCRE2_ALLOW_EMPTY_CLASS gives them that meaning).
        if (k + 1 < pattern.size() && pattern[k + 1] == u'^') out += pattern[++k];
        if (k + 1 < pattern.size() && pattern[k + 1] == u']') {
          out += pattern[++k];
          inClass = false;
        }
        break;
      case u'(':
        out += c;
        // "(*" would be a PCRE2 verb or start-of-pattern setting.
        if (k + 1 < pattern.size() && pattern[k + 1] == u'*') return std::nullopt;
        if (k + 1 < pattern.size() && pattern[k + 1] == u'?') {
          if (k + 2 >= pattern.size()) return std::nullopt;
          char16_t kind = pattern[k + 2];
          if (kind != u':' && kind != u'=' && kind != u'!') return std::nullopt;
        }
        break;
      case u'^':
        if (multiline) {
          out += u"(?<!";
          out += kNotAnyLineBreak;
          out += u")";
        } else {
          out += c;
        }
        break;
      case u'$':
        if (multiline) {
          out += u"(?!";
          out += kNotAnyLineBreak;
          out += u")";
        } else {
          out += c;
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// A compiled pattern with what a run needs.
struct Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  int groupCount = 0;
  bool jit = false;
  uint64_t stepsLeft = 0;  // the interpreter's budget for the current run
};

// The interpreter's callout before each pattern item: one step of the run.
int CountStep(pcre2_callout_block*, void* stepsLeft) {
  auto& left = *static_cast<uint64_t*>(stepsLeft);
  if (left == 0) return PCRE2_ERROR_MATCHLIMIT;  // ends the run with that error
  --left;
  return 0;
}

// The offsets of one match: start and end of the match, then of each group
// (PCRE2_UNSET for a group that took no part).
using Offsets = std::vector<PCRE2_SIZE>;

// Runs the pattern over the subject; calls `onMatch`(offsets) for each match
// (only the first without Global). False when a run fails.
template <typename OnMatch>
bool RunMatches(Compiled& compiled, bool global, const std::u16string& subject, OnMatch onMatch) {
  auto* units = reinterpret_cast<PCRE2_SPTR>(subject.data());
  const PCRE2_SIZE length = subject.size();
  PCRE2_SIZE start = 0;
  compiled.stepsLeft = kRunStepLimit;
  while (start <= length) {
    const int rc = pcre2_match(compiled.code.get(), units, length, start, 0, compiled.data.get(),
                               compiled.context.get());
    if (rc == PCRE2_ERROR_NOMATCH) return true;
    if (rc < 0) return false;  // the limits included: the whole run fails
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled.data.get());
    const int pairs = 1 + compiled.groupCount;
    Offsets offsets(ovector, ovector + 2 * pairs);
    // Groups past the highest one set are not written by pcre2_match.
    for (int g = rc; g < pairs; ++g) offsets[2 * g] = offsets[2 * g + 1] = PCRE2_UNSET;
    const PCRE2_SIZE matchStart = offsets[0];
    const PCRE2_SIZE matchEnd = offsets[1];
    onMatch(std::move(offsets));
    if (!global) return true;
    // As the component: after an empty match the search goes on one unit further.
    start = matchEnd > matchStart ? matchEnd : matchEnd + 1;
  }
  return true;
}

class PcreMatchList final : public RegexMatchList {
 public:
  PcreMatchList(std::shared_ptr<const std::u16string> subject, std::vector<Offsets> matches)
      : subject_(std::move(subject)), matches_(std::move(matches)) {}

  int Count() const override { return static_cast<int>(matches_.size()); }

  std::optional<RegexMatch> Item(int index, bool withValue) const override {
    if (index < 0 || index >= Count()) return std::nullopt;
    const Offsets& o = matches_[index];
    RegexMatch match;
    if (withValue) match.value = subject_->substr(o[0], o[1] - o[0]);
    match.firstIndex = static_cast<int>(o[0]);
    for (size_t g = 2; g + 1 < o.size(); g += 2) {
      RegexGroup group;
      if (o[g] != PCRE2_UNSET) {
        group.tookPart = true;
        group.value = subject_->substr(o[g], o[g + 1] - o[g]);
      }
      match.groups.push_back(std::move(group));
    }
    return match;
  }

 private:
  std::shared_ptr<const std::u16string> subject_;
  std::vector<Offsets> matches_;
};

class PcreRegexEngine final : public RegexEngine {
 public:
  RegexEngineKind Kind() const override { return RegexEngineKind::kPcre2; }

  void SetOptions(const RegexOptions& options) override {
    options_ = options;
    compiled_.reset();
  }

  void SetPattern(std::u16string_view pattern) override {
    pattern_ = pattern;
    compiled_.reset();
  }

  std::u16string GetPattern() const override { return pattern_; }

  std::shared_ptr<const RegexMatchList> Execute(std::shared_ptr<const std::u16string> subject) override {
    Compiled* compiled = Compile();
    if (compiled == nullptr || !subject) return nullptr;
    std::vector<Offsets> matches;
    if (!RunMatches(*compiled, options_.global, *subject,
                    [&](Offsets offsets) { matches.push_back(std::move(offsets)); })) {
      return nullptr;
    }
    return std::make_shared<PcreMatchList>(std::move(subject), std::move(matches));
  }

  std::optional<std::u16string> Replace(const std::u16string& subject,
                                        std::u16string_view replacement) override {
    Compiled* compiled = Compile();
    if (compiled == nullptr) return std::nullopt;
    std::u16string out;
    PCRE2_SIZE copied = 0;
    const int groupCount = compiled->groupCount;
    bool ok = RunMatches(*compiled, options_.global, subject, [&](const Offsets& o) {
      out.append(subject, copied, o[0] - copied);
      AppendReplacement(out, replacement, subject, o, groupCount);
      copied = o[1];
    });
    if (!ok) return std::nullopt;
    out.append(subject, copied);
    return out;
  }

 private:
  // $1-$99 (two digits when that group exists), $&, $`, $' and $$; any other
  // "$" stands for itself.
  static void AppendReplacement(std::u16string& out, std::u16string_view replacement,
                                const std::u16string& subject, const Offsets& o, int groupCount) {
    auto appendGroup = [&](int g) {
      if (o[2 * g] != PCRE2_UNSET) out.append(subject, o[2 * g], o[2 * g + 1] - o[2 * g]);
    };
    auto digit = [&](size_t k) -> int {
      return k < replacement.size() && replacement[k] >= u'0' && replacement[k] <= u'9' ? replacement[k] - u'0'
                                                                                       : -1;
    };
    for (size_t k = 0; k < replacement.size(); ++k) {
      char16_t c = replacement[k];
      if (c != u'$' || k + 1 >= replacement.size()) {
        out += c;
        continue;
      }
      char16_t next = replacement[k + 1];
      if (next == u'$') {
        out += u'$';
        ++k;
      } else if (next == u'&') {
        appendGroup(0);
        ++k;
      } else if (next == u'`') {
        out.append(subject, 0, o[0]);
        ++k;
      } else if (next == u'\'') {
        out.append(subject, o[1]);
        ++k;
      } else if (int d1 = digit(k + 1); d1 >= 0) {
        int d2 = digit(k + 2);
        if (d2 >= 0 && d1 * 10 + d2 >= 1 && d1 * 10 + d2 <= groupCount) {
          appendGroup(d1 * 10 + d2);
          k += 2;
        } else if (d1 >= 1 && d1 <= groupCount) {
          appendGroup(d1);
          k += 1;
        } else {
          out += c;
        }
      } else {
        out += c;
      }
    }
  }

  // The compiled pattern for the current pattern and options; nullptr when the
  // pattern is invalid.
  Compiled* Compile() {
    if (!compiled_) {
      auto translated = TranslatePattern(pattern_, options_.multiline);
      if (translated) compiled_ = Build(*translated);
    }
    return compiled_.get();
  }

  std::unique_ptr<Compiled> Build(const std::u16string& pattern) const {
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    if (compileContext == nullptr) return nullptr;
    // Only "\n" ends a line for ".": with Multiline, "^"/"$" were rewritten above.
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_LF);
    // The text comes from code page 936, so it is always valid UTF-16; UTF mode
    // gives letter folding beyond ASCII. \d, \w, \s and \b stay ASCII (no UCP).
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
    if (options_.ignoreCase) flags |= PCRE2_CASELESS;
    auto compile = [&](uint32_t withFlags) {
      int error = 0;
      PCRE2_SIZE errorOffset = 0;
      return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), withFlags, &error,
                           &errorOffset, compileContext);
    };
    auto result = std::make_unique<Compiled>();
    result->code.reset(compile(flags));
    result->jit = result->code && !interpreterForced &&
                  pcre2_jit_compile(result->code.get(), PCRE2_JIT_COMPLETE) == 0;
    // For the interpreter, a callout before every item counts the run's steps.
    if (result->code && !result->jit) result->code.reset(compile(flags | PCRE2_AUTO_CALLOUT));
    pcre2_compile_context_free(compileContext);
    if (!result->code) return nullptr;
    uint32_t captures = 0;
    pcre2_pattern_info(result->code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    result->groupCount = static_cast<int>(captures);
    result->context.reset(pcre2_match_context_create(nullptr));
    if (!result->context) return nullptr;
    if (!result->jit) pcre2_set_callout(result->context.get(), CountStep, &result->stepsLeft);
    pcre2_set_match_limit(result->context.get(), kMatchLimit);
    pcre2_set_depth_limit(result->context.get(), kMatchLimit);
    pcre2_set_heap_limit(result->context.get(), kHeapLimitKiB);
    if (result->jit) {
      result->jitStack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
      // Without it the compiled code runs on 32 KiB of the thread's stack, still
      // enough for the program's patterns.
      if (result->jitStack) pcre2_jit_stack_assign(result->context.get(), nullptr, result->jitStack.get());
    }
    result->data.reset(pcre2_match_data_create_from_pattern(result->code.get(), nullptr));
    if (!result->data) return nullptr;
    return result;
  }

  RegexOptions options_;
  std::u16string pattern_;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace

std::unique_ptr<RegexEngine> CreatePcre2RegexEngine() { return std::make_unique<PcreRegexEngine>(); }

void ForcePcre2InterpreterForTesting(bool forced) { interpreterForced = forced; }

}  // namespace plimsar
