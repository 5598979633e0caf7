#include "regex/regex_object.h"

#include <mutex>
#include <utility>

#include "text/codepage.h"

namespace plimsar {

namespace {

// A text argument as the text model reads it: up to its first zero byte.
std::string_view UpToZero(std::string_view text) { return text.substr(0, TextLength(text)); }

// Code units from the engine as a code page 936 text. They hold no zero unit:
// pattern, subject and replacement are cut at their first zero byte, and code
// page 936 decodes no other byte to zero.
Text ToText(std::u16string_view units) { return FromUtf16(CodePage::kGbk, units); }

std::u16string ToUnits(std::string_view text) { return ToUtf16(CodePage::kGbk, UpToZero(text)); }

// The subject of the latest Create, for as long as an object holds it: mini
// play runs three rules over one page, which is then converted once. One for
// the process, not per thread: MinGW's thread-exit cleanup of a thread_local
// with a destructor corrupts the heap, and mini play runs on workers that end.
struct SubjectCache {
  std::mutex mutex;
  std::weak_ptr<const Text> text;
  std::weak_ptr<const std::u16string> units;
};
SubjectCache lastSubject;

}  // namespace

RegexObject::RegexObject() : scope_(std::make_unique<RegexThreadScope>()) {}

RegexObject::~RegexObject() {
  // Every engine reference goes before this object's thread initialisation ends.
  matches_.reset();
  engine_.reset();
  scope_.reset();
}

RegexObject::RegexObject(const RegexObject& other)
    : scope_(std::make_unique<RegexThreadScope>()),
      engine_(other.engine_),
      matches_(other.matches_),
      subject_(other.subject_),
      subjectText_(other.subjectText_) {}

RegexObject& RegexObject::operator=(const RegexObject& other) {
  if (this != &other) {
    engine_ = other.engine_;
    matches_ = other.matches_;
    subject_ = other.subject_;
    subjectText_ = other.subjectText_;
  }
  return *this;
}

bool RegexObject::Create(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                         bool global, bool quoteEscape) {
  RegexOptions options;
  options.ignoreCase = !caseSensitive;
  options.multiline = multiline;
  options.global = global;

  matches_.reset();
  engine_.reset();
  engine_ = CreateRegexEngine();

  Text finalPattern = quoteEscape ? ReplaceText(pattern, "#引号", "\"") : Text(UpToZero(pattern));
  if (engine_) {
    engine_->SetOptions(options);
    engine_->SetPattern(ToUnits(finalPattern));
  }

  const std::string_view given = UpToZero(subject);
  std::shared_ptr<const Text> text;
  std::shared_ptr<const std::u16string> units;
  {
    std::lock_guard<std::mutex> lock(lastSubject.mutex);
    text = lastSubject.text.lock();
    units = lastSubject.units.lock();
  }
  if (!text || !units || *text != given) {
    text = std::make_shared<const Text>(given);
    units = std::make_shared<const std::u16string>(ToUtf16(CodePage::kGbk, *text));
    std::lock_guard<std::mutex> lock(lastSubject.mutex);
    lastSubject.text = text;
    lastSubject.units = units;
  }
  subjectText_ = std::move(text);
  subject_ = std::move(units);

  if (engine_) matches_ = engine_->Execute(subject_);
  return matches_ != nullptr;
}

Text RegexObject::GetPattern() const { return engine_ ? ToText(engine_->GetPattern()) : Text(); }

Text RegexObject::Replace(std::string_view replacement) {
  if (!engine_ || !subject_) return {};
  auto result = engine_->Replace(*subject_, ToUnits(replacement));
  return result ? ToText(*result) : Text();
}

int RegexObject::GetMatchCount() const {
  if (!matches_) return 0;
  int count = matches_->Count();
  return count > 0 ? count : 0;
}

std::optional<RegexMatch> RegexObject::MatchAt(int i, bool withValue) const {
  if (!matches_ || i < 1) return std::nullopt;
  return matches_->Item(i - 1, withValue);
}

int RegexObject::ByteOffsetOfUnit(int unitIndex) const {
  if (!subjectText_ || !subject_ || unitIndex <= 0) return 0;
  const Text& text = *subjectText_;
  const int length = static_cast<int>(text.size());
  // Every character of code page 936 is one code unit: a lead byte 0x81-0xFE
  // with the byte after it, or a single byte. Walking by characters gives the
  // offset directly when the decoder agrees with that on the whole text.
  auto width = [&](int at) {
    auto lead = static_cast<unsigned char>(text[at]);
    return lead >= 0x81 && lead <= 0xFE && at + 1 < length ? 2 : 1;
  };
  int characters = 0;
  for (int at = 0; at < length; at += width(at)) ++characters;
  if (characters == static_cast<int>(subject_->size())) {
    int at = 0;
    for (int unit = 0; unit < unitIndex && at < length; ++unit) at += width(at);
    return at;
  }
  // Text with sequences the decoder splits otherwise: the shortest prefix that
  // decodes to at least `unitIndex` units (decoded length grows with the prefix).
  int low = 0;
  int high = length;
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (static_cast<int>(ToUtf16(CodePage::kGbk, std::string_view(text).substr(0, middle)).size()) >= unitIndex) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

Text RegexObject::GetMatchText(int i, int* startPosition) const {
  auto match = MatchAt(i);
  if (!match) {
    if (startPosition != nullptr) *startPosition = -1;
    return {};
  }
  if (startPosition != nullptr) *startPosition = ByteOffsetOfUnit(match->firstIndex);
  return ToText(match->value);
}

Text RegexObject::GetSubmatchText(int i, int j, int* startPosition) const {
  auto match = MatchAt(i, /*withValue=*/false);
  if (!match || j < 1 || j > static_cast<int>(match->groups.size()) || !match->groups[j - 1].tookPart) {
    if (startPosition != nullptr) *startPosition = -1;
    return {};
  }
  const RegexGroup& group = match->groups[j - 1];
  if (startPosition != nullptr) {
    // The engine gives no group offsets: the group's text is looked for in the
    // subject from the match's own start.
    size_t unit = subject_ ? subject_->find(group.value, static_cast<size_t>(match->firstIndex))
                           : std::u16string::npos;
    *startPosition = ByteOffsetOfUnit(unit == std::u16string::npos ? match->firstIndex : static_cast<int>(unit));
  }
  return ToText(group.value);
}

int RegexObject::GetSubmatchCount() const {
  auto match = MatchAt(1, /*withValue=*/false);
  return match ? static_cast<int>(match->groups.size()) : 0;
}

Text RegexEngineName() {
  RegexThreadScope scope;
  auto engine = CreateRegexEngine();
  return engine ? Text(RegexEngineKindName(engine->Kind())) : Text();
}

Bytes GbkToUtf16Bytes(std::string_view text) {
  if (text.data() == nullptr) return {};  // an absent text
  std::u16string units = ToUnits(text);
  Bytes bytes;
  bytes.reserve(2 * (units.size() + 1));
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

Text Utf16BytesToGbkText(const Bytes& buffer) {
  std::u16string units;
  units.reserve(buffer.size() / 2);
  for (size_t k = 0; k + 1 < buffer.size(); k += 2) {
    char16_t unit = static_cast<char16_t>(buffer[k] | (buffer[k + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return FromUtf16CompositeCheck(units);
}

}  // namespace plimsar
