// RegexObject: one regular expression run over one subject text, with the
// matches and their groups handed out as code page 936 texts.
//
// An object that names no engine matches with the system's VBScript.RegExp
// component through COM automation on Windows; elsewhere, and on a Windows
// where the component cannot be created, with PCRE2 configured to the same
// meaning ("." stops at "\n", Multiline makes "^"/"$" stop at line breaks,
// IgnoreCase folds letters, an unset group's back-reference matches empty). An
// object made for PCRE2 uses PCRE2 on every platform: its work is bounded, and
// it needs no COM, so it can be made and used on any thread.
#ifndef PLIMSAR_REGEX_REGEX_OBJECT_H_
#define PLIMSAR_REGEX_REGEX_OBJECT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "regex/regex_engine.h"
#include "text/text.h"

namespace plimsar {

// A regular expression over a subject. Every operation refers to the last
// Create; no operation reports an error, failures give the empty value of the
// expected kind (empty text, 0, -1 for a position).
class RegexObject {
 public:
  // An object with no pattern and no matches, on the platform's engine.
  RegexObject();
  // The same on engine `engine` (nullopt: the platform's). Only an object that
  // may use the COM component holds a COM initialisation of its thread.
  explicit RegexObject(std::optional<RegexEngineKind> engine);
  virtual ~RegexObject();
  // The copy shares the engine and the match list of `other` and holds its own
  // copy of the subject.
  RegexObject(const RegexObject& other);
  RegexObject& operator=(const RegexObject& other);

  // Runs `pattern` over `subject`. IgnoreCase = !caseSensitive. With
  // `quoteEscape` every "#引号" in the pattern stands for a double quote. True
  // when the run produced a match list (also when it holds no match); false for
  // a pattern the engine rejects.
  virtual bool Create(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                      bool multiline = true, bool global = true, bool quoteEscape = false);

  // The pattern of the last Create as the engine holds it (after the quote
  // escape); empty before the first Create.
  virtual Text GetPattern() const;

  // The subject of the last Create with its matches replaced by `replacement`
  // ($1-$99, $&, $`, $' and $$ as in the engine's replacement text); only the
  // first match when the last Create was not global. Empty on failure.
  virtual Text Replace(std::string_view replacement);

  // The number of matches of the last run; 0 when there is none.
  virtual int GetMatchCount() const;

  // The text of match i (counted from 1); empty when there is no such match.
  // When `startPosition` is given it receives the match's 0-based byte offset in
  // the subject, or -1 when there is no such match.
  virtual Text GetMatchText(int i, int* startPosition = nullptr) const;

  // The text of group j (from 1) of match i (from 1); empty when there is no
  // such match or group or the group took no part. When `startPosition` is
  // given it receives the 0-based byte offset in the subject of the group text,
  // searched from the match's start (so an equal text inside the match before
  // the group wins), or -1 when the group is missing or took no part.
  virtual Text GetSubmatchText(int i, int j, int* startPosition = nullptr) const;

  // The number of groups of the first match; 0 when there is no match.
  virtual int GetSubmatchCount() const;

 private:
  // Match i (counted from 1) of the last run, or nothing; its own text only
  // with `withValue`.
  std::optional<RegexMatch> MatchAt(int i, bool withValue = true) const;
  // 0-based byte offset in the subject text of the code unit at `unitIndex`.
  int ByteOffsetOfUnit(int unitIndex) const;

  std::optional<RegexEngineKind> wanted_;           // the engine asked for; nullopt: the platform's
  std::unique_ptr<RegexThreadScope> scope_;         // this object's own thread initialisation, when it may use COM
  std::shared_ptr<RegexEngine> engine_;             // the engine of the last Create, shared by copies
  std::shared_ptr<const RegexMatchList> matches_;   // the matches of the last run, shared by copies
  std::shared_ptr<const std::u16string> subject_;   // the subject of the last Create as UTF-16
  std::shared_ptr<const Text> subjectText_;         // the same subject as given
};

// The name of the engine a RegexObject asking for `engine` runs on when it is
// created now: "VBScript.RegExp" or "PCRE2"; empty when there is none.
Text RegexEngineName(std::optional<RegexEngineKind> engine = std::nullopt);

// The UTF-16LE code units of a code page 936 text with a terminating zero unit
// (two zero bytes for the empty text).
Bytes GbkToUtf16Bytes(std::string_view text);

// UTF-16LE code units (an odd last byte ignored) to a code page 936 text ending
// at the first zero unit, composing a character and a following combining mark
// where code page 936 has the composed character (WC_COMPOSITECHECK).
Text Utf16BytesToGbkText(const Bytes& buffer);

}  // namespace plimsar

#endif  // PLIMSAR_REGEX_REGEX_OBJECT_H_
