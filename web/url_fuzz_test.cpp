// Randomized inputs for the address and cookie helpers: arbitrary bytes mixed
// with the tokens those helpers look for, checked against properties that hold
// for every input. Deterministic: a fixed seed; PLIMSAR_FUZZ_ITERATIONS sets
// the number of rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "web/cookies.h"
#include "web/url.h"

namespace plimsar {

namespace {

constexpr int kDefaultIterations = 1500;
// These are the extremes of the label count. With them, the checks below see that any negative
// count acts like 0 and that a count past the last dot changes nothing.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Parses the variable with strtol, so "20x" gives 20. An empty, zero, negative or non-numeric
// value falls back to kDefaultIterations, and a count above int's range is clamped.
int Iterations() {
  const char* value = std::getenv("PLIMSAR_FUZZ_ITERATIONS");
  if (value != nullptr && *value != '\0') {
    const long n = std::strtol(value, nullptr, 10);
    if (n > 0) return static_cast<int>(std::min<long>(n, std::numeric_limits<int>::max()));
  }
  return kDefaultIterations;
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  // n must be nonzero; every caller here passes a constant or the size of a nonempty table.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  // Tokens drawn from `tokens`, random bytes (zero included), now and then a
  // long run of one separator, and now and then a lone lead byte at the end.
  std::string Make(const std::vector<std::string_view>& tokens) {
    std::string s;
    const std::uint32_t count = Below(14);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Out of 20 draws, 14 pick a token, 4 a random byte, 1 a high or zero byte and 1 a separator
      // run.
      const std::uint32_t kind = Below(20);
      if (kind < 14) {
        s += tokens[Below(static_cast<std::uint32_t>(tokens.size()))];
      } else if (kind < 18) {
        s += static_cast<char>(Below(256));
      } else if (kind < 19) {
        // One time in four this is a zero byte, which ends the text; otherwise it is a byte from
        // 0x80 to 0xFE, which starts a two-byte character.
        s += static_cast<char>(Below(4) == 0 ? 0 : 0x80 + Below(0x7F));
      } else {
        static constexpr char kRunBytes[] = {'.', ':', '/', ';', ' ', '='};
        s.append(1 + Below(300), kRunBytes[Below(sizeof kRunBytes)]);
      }
    }
    // One string in eight ends with a byte from 0x81 to 0xFE, a lead byte that has no second half.
    if (Below(8) == 0) s += static_cast<char>(0x81 + Below(0x7E));
    return s;
  }

 private:
  std::mt19937 rng_;
};

// The dot, colon and slash are listed twice so they are drawn twice as often. Tokens beginning
// with a high byte place a separator where CharStarts sees only a character's second byte.
const std::vector<std::string_view> kAddressTokens = {
    "http://", "https://", "HTTP://", "HTTPS://", "hTtPs://", "Https", ".", ".", ":", ":", "/", "/", "?", "=",
    "&", "@", "#", "a", "B", "z", "W", "www", "COM", "0", "7", "8080", "-", "+", " ", "　", "８", "中",
    "\x81\x41", "\x81/", "\x81:", "\x81.",
};

// Names, values and separators, the "deleted" marker the merge drops, and tokens that hide a
// separator as the second byte of a two-byte character.
const std::vector<std::string_view> kCookieTokens = {
    "a", "b", "A", "x1", "=", "=", "==", "1", "2", ";", ";", ";;", " ", "; ", "　", "deleted", "=deleted",
    "a=1", "b=2", "中", "\x81;", "\x81=", "\x81 ", "\xA1", "\xA1\xA1",
};

// The text up to its first zero byte.
std::string_view AsText(std::string_view s) { return s.substr(0, s.find('\0')); }

// Byte offsets where characters start: a byte of 128 or more starts a
// two-byte character (or, as the last byte, stands alone).
std::vector<std::size_t> CharStarts(std::string_view s) {
  std::vector<std::size_t> starts;
  // Steps two bytes past any byte of 128 or more, so a separator right after a lead byte is not a
  // character of its own. A lead byte at the very end still starts one.
  for (std::size_t i = 0; i < s.size(); i += static_cast<unsigned char>(s[i]) >= 128 ? 2 : 1) starts.push_back(i);
  return starts;
}

std::size_t CountChar(std::string_view s, char c) {
  std::size_t n = 0;
  for (std::size_t i : CharStarts(s)) n += s[i] == c;
  return n;
}

std::size_t FirstChar(std::string_view s, char c) {
  for (std::size_t i : CharStarts(s)) {
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

std::size_t LastChar(std::string_view s, char c) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i : CharStarts(s)) {
    if (s[i] == c) last = i;
  }
  return last;
}

bool HasUpperCaseLetter(std::string_view s) {
  for (std::size_t i : CharStarts(s)) {
    if (s[i] >= 'A' && s[i] <= 'Z') return true;
  }
  return false;
}

bool HasSpace(std::string_view s) {
  for (std::size_t i : CharStarts(s)) {
    if (s[i] == ' ' || (s.substr(i, 2) == "\xA1\xA1")) return true;
  }
  return false;
}

bool EndsWithChar(std::string_view s, char c) {
  const std::vector<std::size_t> starts = CharStarts(s);
  // True only when the last character is the one-byte c, not the second half of a two-byte
  // character.
  return !starts.empty() && s[starts.back()] == c && starts.back() + 1 == s.size();
}

// A greedy match that takes each byte of part at its first occurrence after the previous one; an
// empty part always passes.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t j = 0;
  for (char c : whole) {
    if (j < part.size() && part[j] == c) ++j;
  }
  return j == part.size();
}

bool Contains(const std::vector<Text>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The host with its port suffix cut off, as every form without keepPort gives it.
std::string_view WithoutPort(std::string_view host) { return host.substr(0, FirstChar(host, ':')); }

// Checks two things every host form must satisfy: nothing from past a zero byte, and no upper-case
// ASCII letter.
void CheckHost(std::string_view host) {
  EXPECT_EQ(host.find('\0'), std::string_view::npos);
  EXPECT_FALSE(HasUpperCaseLetter(host)) << host;
}

void CheckStandardHost(const std::string& address) {
  const Text plain = UrlHost(address, false, true);
  const Text root = UrlHost(address, true, true);
  for (const Text& host : {plain, root}) {
    CheckHost(host);
    EXPECT_EQ(FirstChar(host, '/'), std::string_view::npos) << host;
  }
  EXPECT_EQ(UrlHost(address), WithoutPort(plain));
  EXPECT_EQ(UrlHost(address, true, false), WithoutPort(root));
  // The root form keeps at most two labels, hence at most one dot, and it leaves a dotless host
  // unchanged.
  EXPECT_LE(CountChar(root, '.'), 1u) << root;
  if (CountChar(plain, '.') == 0) {
    EXPECT_EQ(root, plain);
  }
  if (!EndsWithChar(plain, '.')) {
    EXPECT_TRUE(std::string_view(plain).ends_with(root)) << plain << " / " << root;
  }
}

// Results are cached per (rootDomain, keepPort, labelCount), so each combination is computed and
// checked only once. References into a std::map stay valid as it grows.
void CheckLabelCountHost(const std::string& address, std::int32_t randomCount) {
  std::map<std::tuple<bool, bool, std::int32_t>, Text> seen;
  const auto host = [&](bool rootDomain, bool keepPort, std::int32_t labelCount) -> const Text& {
    auto [it, added] = seen.try_emplace({rootDomain, keepPort, labelCount});
    if (added) {
      it->second = UrlHost(address, rootDomain, keepPort, labelCount);
      CheckHost(it->second);
    }
    return it->second;
  };
  // Longer than the address can hold dots, so the steps run out of dots and this is the widest
  // host.
  const std::int32_t longer = static_cast<std::int32_t>(address.size()) + 2;
  for (bool rootDomain : {false, true}) {
    const Text& zero = host(rootDomain, true, 0);
    // A negative count runs no loop steps, so it must equal 0.
    EXPECT_EQ(host(rootDomain, true, -1), zero);
    EXPECT_EQ(host(rootDomain, true, kMin), zero);
    // Past the number of dots nothing changes any more.
    const Text& whole = host(rootDomain, true, longer);
    // kMax must stop at the first missing dot and so equal the merely longer count.
    EXPECT_EQ(host(rootDomain, true, kMax), whole);
    for (std::int32_t labelCount : {0, 1, 2, 3, randomCount, kMax}) {
      const Text& h = host(rootDomain, true, labelCount);
      EXPECT_EQ(host(rootDomain, false, labelCount), WithoutPort(h));
      // Each count's host must be a suffix of the widest one and of the next count's host.
      EXPECT_TRUE(std::string_view(whole).ends_with(h)) << whole << " / " << h;
      if (labelCount >= 0 && labelCount < kMax) {
        EXPECT_TRUE(std::string_view(host(rootDomain, true, labelCount + 1)).ends_with(h));
        if (rootDomain) {
          EXPECT_LE(CountChar(h, '.'), static_cast<std::size_t>(labelCount) + 1) << h;
          // The root-domain form counts one label fewer.
          EXPECT_EQ(host(true, true, labelCount + 1), host(false, true, labelCount));
        }
      }
    }
  }
}

void CheckPortAndPath(const std::string& address) {
  const std::string_view text = AsText(address);
  const Text host = UrlHost(address, false, true);
  const std::int32_t port = UrlPort(address);
  const std::size_t colon = LastChar(host, ':');
  // Without a colon, the port comes from the scheme: the first five bytes of the text, lower-cased
  // in ASCII, compared with "https".
  if (colon == std::string_view::npos) {
    std::string scheme(text.substr(0, 5));
    for (char& c : scheme) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    EXPECT_EQ(port, scheme == "https" ? 443 : 80) << address;
  } else {
    // Leading ASCII digits ended by the end or by another one-byte character
    // are the whole number (a two-byte character might be a full-width digit).
    const std::string_view tail = std::string_view(host).substr(colon + 1);
    const std::size_t digits = std::min(tail.find_first_not_of("0123456789"), tail.size());
    const bool endsThere = digits == tail.size() || static_cast<unsigned char>(tail[digits]) < 128;
    // At most nine digits, so the value fits an int32 and stoi cannot throw; longer runs are not
    // checked.
    if (digits >= 1 && digits <= 9 && endsThere) {
      EXPECT_EQ(port, std::stoi(std::string(tail.substr(0, digits)))) << host;
    } else if (tail.empty() || std::string_view("./?@;=&#abcdefghijklmnopqrstuvwxyz").find(tail[0]) !=
                                   std::string_view::npos) {
      EXPECT_EQ(port, 0) << host;
    }
  }

  const Text path = UrlPath(address);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  // Unless it is the fallback "/", the path must be a tail of the text, with its case and query
  // intact.
  EXPECT_TRUE(path == "/" || text.ends_with(path)) << path;
  if (text.find('/') == std::string_view::npos) {
    EXPECT_EQ(path, "/");
  }
}

// The checks require MergeCookies to leave the merged list in oldCookies and to return it as well.
// They also require newCookies to end up without spaces, holding only bytes of its input in order.
void CheckMerge(const std::string& oldIn, const std::string& newIn) {
  SCOPED_TRACE("old " + ::testing::PrintToString(oldIn) + " new " + ::testing::PrintToString(newIn));
  Text oldCookies = oldIn;
  Text newCookies = newIn;
  const Text merged = MergeCookies(oldCookies, newCookies);
  EXPECT_EQ(oldCookies, merged);
  EXPECT_FALSE(HasSpace(newCookies)) << newCookies;
  EXPECT_TRUE(IsSubsequence(newCookies, AsText(newIn)));
  EXPECT_EQ(merged.find('\0'), std::string::npos);

  const std::vector<Text> newList = Split(newCookies, ";");
  const std::vector<Text> oldList = Split(RemoveSpaces(oldIn), ";");
  const std::vector<Text> pieces = Split(merged, "; ");
  std::vector<Text> newNames;
  for (const Text& entry : newList) newNames.push_back(CookieName(entry));

  // Set once an old entry appears; a new entry after that point breaks the rule that new entries
  // come first.
  bool pastNew = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Text& piece = pieces[i];
    EXPECT_FALSE(HasSpace(piece)) << piece;
    EXPECT_FALSE(piece.ends_with("=deleted")) << piece;
    EXPECT_EQ(std::find(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i), piece),
              pieces.begin() + static_cast<std::ptrdiff_t>(i))
        << "duplicate " << piece;
    if (Contains(newList, piece)) {
      EXPECT_FALSE(pastNew) << "new entry after an old one: " << piece;
    } else {
      pastNew = true;
      EXPECT_TRUE(Contains(oldList, piece)) << piece;
      // A carried-over old entry must not share a name with any new entry.
      EXPECT_FALSE(Contains(newNames, CookieName(piece))) << piece;
    }
  }
  // An empty entry that ends up last is lost with the trailing separator.
  for (const Text& entry : newList) {
    if (!entry.empty() && !entry.ends_with("=deleted")) {
      EXPECT_TRUE(Contains(pieces, entry)) << entry;
    }
  }
  // The first old entry of each name the new list lacks is carried over.
  std::vector<Text> seenNames;
  for (const Text& entry : oldList) {
    const Text name = CookieName(entry);
    if (Contains(seenNames, name)) continue;
    seenNames.push_back(name);
    if (!Contains(newNames, name) && !entry.empty() && !entry.ends_with("=deleted")) {
      EXPECT_TRUE(Contains(pieces, entry)) << entry;
    }
  }
}

TEST(UrlFuzzTest, PropertiesHoldForArbitraryInput) {
  // A fixed seed, so a failure reproduces on every run with the same iteration count.
  Generator gen(0x504C494Du);
  const int iterations = Iterations();
  for (int i = 0; i < iterations; ++i) {
    const std::string address = gen.Make(kAddressTokens);
    SCOPED_TRACE(::testing::PrintToString(address));
    CheckStandardHost(address);
    CheckLabelCountHost(address, static_cast<std::int32_t>(gen.Below(12)));
    CheckPortAndPath(address);

    // Whatever follows a zero byte is not part of the text.
    const std::size_t zero = address.find('\0');
    if (zero != std::string::npos) {
      const std::string cut = address.substr(0, zero);
      // Each helper must give the same result for the address cut at its zero byte.
      EXPECT_EQ(UrlHost(address, true, true, 1), UrlHost(cut, true, true, 1));
      EXPECT_EQ(UrlPort(address), UrlPort(cut));
      EXPECT_EQ(UrlPath(address), UrlPath(cut));
    }

    CheckMerge(gen.Make(kCookieTokens), gen.Make(kCookieTokens));
    // Stops at the first failing round so that one failure is not repeated across the remaining
    // rounds.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace

}  // namespace plimsar
