/*
 * Merges cookie lists kept as text. The response's entries come first, and old entries follow only
 * under names not yet present. Entries ending in "=deleted" are then dropped and exact duplicates
 * removed. CookieName and HasCookieName compare names; IndexOfText and JoinUnique compare whole
 * entries.
 */
#include "web/cookies.h"

namespace plimsar {

namespace {

// A text ends at its first zero byte.
std::string_view AsText(std::string_view s) {
  return s.substr(0, static_cast<std::size_t>(TextLength(s)));
}

}  // namespace

Text CookieName(std::string_view entry) {
  const int equals = Find(entry, "=");
  if (equals == kNotFound) return Trim(entry);
  return Trim(Left(entry, equals - 1));
}

bool HasCookieName(const std::vector<Text>& list, std::string_view name) {
  name = AsText(name);
  for (const Text& entry : list) {
    if (CookieName(entry) == name) return true;
  }
  return false;
}

std::int32_t IndexOfText(const std::vector<Text>& list, std::string_view text) {
  text = AsText(text);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (AsText(list[i]) == text) return static_cast<std::int32_t>(i + 1);
  }
  return kNotFound;
}

Text JoinUnique(std::string_view text, std::string_view separator) {
  separator = AsText(separator);
  std::vector<Text> kept;
  Text joined;
  for (Text& piece : Split(text, separator)) {
    if (IndexOfText(kept, piece) != kNotFound) continue;
    joined += piece;
    joined += separator;
    kept.push_back(std::move(piece));
  }
  // Each piece was followed by a separator, so the last separator is cut: "a; b; a" builds "a; b;
  // " and returns "a; b".
  return Left(joined, TextLength(joined) - static_cast<int>(separator.size()));
}

Text MergeCookies(Text& oldCookies, Text& newCookies) {
  oldCookies = RemoveSpaces(oldCookies);
  newCookies = RemoveSpaces(newCookies);
  std::vector<Text> merged = Split(newCookies, ";");
  for (Text& entry : Split(oldCookies, ";")) {
    // This is checked against merged as it grows, so of several old entries with one name only the
    // first is kept.
    if (!HasCookieName(merged, CookieName(entry))) merged.push_back(std::move(entry));
  }

  Text result;
  for (const Text& entry : merged) {
    // These are dropped only here, after the name checks, so a "b=deleted" from the response has
    // still kept an old "b" out.
    if (Right(entry, 8) == "=deleted") continue;
    result += entry;
    result += "; ";
  }
  result = JoinUnique(Left(result, TextLength(result) - 2), "; ");
  oldCookies = result;
  return result;
}

}  // namespace plimsar
