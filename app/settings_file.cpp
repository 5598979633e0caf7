#include "app/settings_file.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/settings_store.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// The first line of a file in UTF-8, and of an earlier version's file in code
// page 936.
constexpr std::string_view kHeader = "# plimsar settings, UTF-8";
constexpr std::string_view kEarlierHeader = "# plimsar settings";

// Whether `bytes` are code page 936: an earlier version's file by its first
// line; a file without either first line (written by hand) when it is not
// valid UTF-8. Short code page 936 texts are often valid UTF-8 too ("一" is
// D2 BB), so the first line decides wherever there is one.
bool IsCodePage936File(std::string_view bytes) {
  const std::string_view first = bytes.substr(0, bytes.find('\n'));
  if (first == kHeader) return false;
  if (first == kEarlierHeader) return true;
  return !ToUtf16Strict(CodePage::kUtf8, bytes).has_value();
}

// Whether `text` is made of whole code page 936 characters that come back the
// same through UTF-8.
bool RoundTripsThroughUtf8(std::string_view text) {
  const std::optional<std::u16string> units = ToUtf16Strict(CodePage::kGbk, text);
  if (!units) return false;
  const std::optional<std::string> back = FromUtf16Strict(CodePage::kGbk, *units);
  return back && *back == text;
}

// Appends `bytes` escaped; with `allHigh` every byte above 0x7F too, so that
// the line stays ASCII.
void AppendEscaped(std::string_view bytes, std::string* out, bool allHigh) {
  static const char* kHex = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F || b == '%' || b == '=' || (allHigh && b >= 0x80)) {
      *out += '%';
      *out += kHex[b >> 4];
      *out += kHex[b & 15];
    } else {
      *out += ch;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whole runs between escapes are appended at once: a file of many entries is
// mostly plain bytes.
bool Unescape(std::string_view in, Text* out) {
  out->clear();
  out->reserve(in.size());
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t escape = std::min(in.find('%', at), in.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    for (std::size_t i = at; i < escape; ++i) {
      if (bytes[i] < 0x20) return false;
    }
    out->append(in.substr(at, escape - at));
    if (escape == in.size()) break;
    if (escape + 2 >= in.size()) return false;
    const int hi = HexDigit(in[escape + 1]), lo = HexDigit(in[escape + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    at = escape + 3;
  }
  return true;
}

Text PathKey(std::string_view path) {
  SettingPath split = SplitSettingPath(path);
  return LowerCase(split.key) + "\\" + LowerCase(split.name);
}

}  // namespace

SettingsFileContent ParseSettingsFile(std::string_view fileBytes) {
  SettingsFileContent content;
  // Escapes are ASCII, so the whole file converts before its lines are cut;
  // the bytes an escape stands for are code page 936 bytes either way.
  std::string converted;
  content.codePage936 = IsCodePage936File(fileBytes);
  if (!content.codePage936) converted = Utf8ToGbk(fileBytes);
  const std::string_view bytes = content.codePage936 ? fileBytes : std::string_view(converted);
  // Where each key's entry sits, so that a repeated path replaces its entry
  // without a scan of the entries before it.
  std::unordered_map<Text, std::size_t> index;
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    // A last line without its newline is a cut-off write of some other tool.
    const bool complete = end != std::string_view::npos;
    const std::string_view line = bytes.substr(start, (complete ? end : bytes.size()) - start);
    start = complete ? end + 1 : bytes.size();
    if (first) {
      first = false;
      if (line == (content.codePage936 ? kEarlierHeader : kHeader)) continue;
    }
    const std::size_t eq = line.find('=');
    SettingsEntry entry;
    if (!complete || eq == std::string_view::npos || !Unescape(line.substr(0, eq), &entry.path) ||
        !Unescape(line.substr(eq + 1), &entry.value)) {
      if (!line.empty()) content.damaged = true;
      continue;
    }
    entry.key = PathKey(entry.path);
    const auto [at, added] = index.try_emplace(entry.key, content.entries.size());
    if (added) {
      content.entries.push_back(std::move(entry));
    } else {
      content.entries[at->second] = std::move(entry);
    }
  }
  return content;
}

std::string FormatSettingsFile(const SettingsFileContent& content) {
  std::string bytes(kHeader);
  bytes += '\n';
  for (const SettingsEntry& e : content.entries) {
    AppendEscaped(e.path, &bytes, !RoundTripsThroughUtf8(e.path));
    bytes += '=';
    AppendEscaped(e.value, &bytes, !RoundTripsThroughUtf8(e.value));
    bytes += '\n';
  }
  return FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, bytes));
}

const SettingsEntry* FindSettingsEntry(const SettingsFileContent& content, std::string_view path) {
  const Text key = PathKey(path);
  for (const SettingsEntry& e : content.entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

void SetSettingsEntry(SettingsFileContent* content, std::string_view path, std::string_view value) {
  Text cut(value.substr(0, static_cast<std::size_t>(TextLength(value))));
  const Text key = PathKey(path);
  for (SettingsEntry& e : content->entries) {
    if (e.key == key) {
      e.value = std::move(cut);
      return;
    }
  }
  content->entries.push_back({Text(path.substr(0, static_cast<std::size_t>(TextLength(path)))), std::move(cut), key});
}

}  // namespace plimsar
