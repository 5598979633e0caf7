// The conversions without Windows: a table-driven code page 936 codec and a
// UTF-8 decoder and encoder of our own that reproduce, input for input, what
// MultiByteToWideChar and WideCharToMultiByte give (the conformance test
// compares them on every one- and two-byte input).
#include "text/codepage.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plimsar {

namespace {

#include "text/cp936_tables.inc"

constexpr char16_t kReplacementCharacter = 0xFFFD;  // bad UTF-8, unpaired surrogates
constexpr char16_t kGbkDefaultUnicode = u'?';       // bad code page 936 bytes
constexpr char kGbkDefaultByte = '?';               // characters code page 936 lacks

bool IsGbkLead(unsigned char b) { return static_cast<unsigned char>(b - 0x81) < 0x7E; }

// The tables in the shapes the loops want, built once from the generated ones.
struct GbkTables {
  // Unicode character to its code page 936 bytes, the first in the low byte
  // (a second byte is never zero); '?' for characters without a code.
  std::uint16_t encoded[0x10000];
  // Lead byte 0x81 + i with any trail byte to Unicode; 0 where there is none.
  std::uint16_t pairs[126][256];
};

const GbkTables& Tables() {
  static const GbkTables* const tables = [] {
    auto* t = new GbkTables;
    std::fill(std::begin(t->encoded), std::end(t->encoded), static_cast<std::uint16_t>(kGbkDefaultByte));
    for (int b = 0; b < 256; ++b) {
      if (!IsGbkLead(static_cast<unsigned char>(b))) t->encoded[kCp936SingleBytes[b]] = static_cast<std::uint16_t>(b);
    }
    for (int lead = 0; lead < 126; ++lead) {
      std::fill(std::begin(t->pairs[lead]), std::end(t->pairs[lead]), std::uint16_t{0});
      for (int trail = 0; trail < 191; ++trail) {
        const std::uint16_t u = kCp936Pairs[lead][trail];
        t->pairs[lead][0x40 + trail] = u;
        if (u != 0) t->encoded[u] = static_cast<std::uint16_t>((0x81 + lead) | ((0x40 + trail) << 8));
      }
    }
    for (const auto& fit : kCp936BestFit) {
      const std::uint16_t code = fit[1];
      t->encoded[fit[0]] = code < 0x100 ? code : static_cast<std::uint16_t>((code >> 8) | ((code & 0xFF) << 8));
    }
    return t;
  }();
  return *tables;
}

// Writes the code of `unit` at `out` (room for two bytes); returns the byte
// count. Sets *missing when the code page lacks the character ('?' itself has
// a code; no other character is written as '?').
inline int PutGbk(const GbkTables& tables, char16_t unit, char* out, bool* missing) {
  const std::uint16_t code = tables.encoded[unit];
  out[0] = static_cast<char>(code & 0xFF);
  out[1] = static_cast<char>(code >> 8);
  if (code == static_cast<std::uint16_t>(kGbkDefaultByte) && unit != u'?') *missing = true;
  return code > 0xFF ? 2 : 1;
}

#if defined(__SSE2__)
// Widens 16 bytes to 16 units at `out`; returns the count of leading ASCII bytes
// among them (16 when all are).
inline int WidenAscii16(const unsigned char* s, char16_t* out) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
  const int mask = _mm_movemask_epi8(chunk);
  return mask == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(mask));
}
#endif

// Widens the run of ASCII bytes from s[i], 16 at a time while at least 16 bytes
// remain before `limit`; advances i and out past what it took. Without SSE2 it
// takes nothing and the callers' byte loops do the work.
inline void WidenAsciiRun(const unsigned char* s, std::size_t& i, std::size_t limit, char16_t*& out) {
#if defined(__SSE2__)
  int ascii = 16;
  while (ascii == 16 && limit - i >= 16) {
    ascii = WidenAscii16(s + i, out);
    i += static_cast<std::size_t>(ascii);
    out += ascii;
  }
#else
  (void)s, (void)i, (void)limit, (void)out;
#endif
}

// Results are built a block at a time in a small buffer and appended, so the
// result string is written once and never cleared first.
constexpr std::size_t kBlock = 4096;

// ---- Code page 936 to UTF-16 ----

// Decodes from s[i] while i < limit (a two-byte character may end at
// limit + 1; s holds n bytes); writes at most limit - i + 16 units. Sets
// *invalid on any byte sequence without a character.
std::size_t DecodeGbkBlock(const unsigned char* s, std::size_t n, std::size_t& i, std::size_t limit,
                           char16_t* out, bool* invalid) {
  const GbkTables& tables = Tables();
  char16_t* const start = out;
  while (i < limit) {
    WidenAsciiRun(s, i, limit, out);
    if (i >= limit) break;
    const unsigned char b = s[i];
    if (b < 0x80) {
      *out++ = b;
      ++i;
      continue;
    }
    // A run of two-byte characters, then straight on with what follows.
    const std::size_t runStart = i;
    const std::size_t pairLimit = std::min(limit, n - 1);
    while (i < pairLimit && IsGbkLead(s[i])) {
      std::uint16_t u = tables.pairs[s[i] - 0x81][s[i + 1]];
      if (u == 0) {
        if (s[i + 1] == 0) break;
        *invalid = true;
        u = kGbkDefaultUnicode;
      }
      *out++ = u;
      i += 2;
    }
    if (i != runStart) continue;
    if (IsGbkLead(b)) {
      // A lead byte at the end or before a zero byte: the zero byte stays.
      *invalid = true;
      *out++ = kGbkDefaultUnicode;
    } else {
      *out++ = kCp936SingleBytes[b];  // 0x80 and 0xFF
      if (b == 0xFF) *invalid = true;  // decodes, yet the strict form refuses it
    }
    ++i;
  }
  return static_cast<std::size_t>(out - start);
}

// ---- UTF-8 to UTF-16 ----

// Length of the rest of a sequence by its first byte (0x80..0xFF); 0 for bytes
// that start none.
constexpr unsigned char kUtf8Following[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr std::uint32_t kBadSequence = 0xFFFFFFFF;

// Decodes the sequence whose first byte (0x80 or more) is s[i]; advances i past
// what it takes. A sequence that the input is too short for takes the rest of
// the input as one bad sequence; otherwise a bad sequence takes its first byte
// and the continuation bytes that were valid so far.
inline std::uint32_t DecodeUtf8Sequence(const unsigned char* s, std::size_t n, std::size_t& i) {
  const unsigned char first = s[i++];
  const unsigned int following = kUtf8Following[first - 0x80];
  static constexpr unsigned char kMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t value = first & kMask[following];
  if (following == 0) return kBadSequence;
  if (following > n - i) {
    i = n;
    return kBadSequence;
  }
  unsigned int c;
  switch (following) {
    case 3:
      if ((c = s[i] ^ 0x80u) >= 0x40) return kBadSequence;
      value = (value << 6) | c;
      ++i;
      if (value < 0x10) return kBadSequence;  // overlong
      [[fallthrough]];
    case 2:
      if ((c = s[i] ^ 0x80u) >= 0x40) return kBadSequence;
      value = (value << 6) | c;
      if (value >= (0x110000 >> 6)) return kBadSequence;  // beyond U+10FFFF
      ++i;
      if (value < 0x20) return kBadSequence;  // overlong
      if (value >= (0xD800 >> 6) && value <= (0xDFFF >> 6)) return kBadSequence;  // a surrogate
      [[fallthrough]];
    default:
      if ((c = s[i] ^ 0x80u) >= 0x40) return kBadSequence;
      value = (value << 6) | c;
      ++i;
      if (value < 0x80) return kBadSequence;  // overlong
      return value;
  }
}

// As DecodeGbkBlock, for UTF-8 (a sequence may end up to three bytes past limit).
std::size_t DecodeUtf8Block(const unsigned char* s, std::size_t n, std::size_t& i, std::size_t limit,
                            char16_t* out, bool* invalid) {
  char16_t* const start = out;
  while (i < limit) {
    WidenAsciiRun(s, i, limit, out);
    if (i >= limit) break;
    if (s[i] < 0x80) {
      *out++ = s[i++];
      continue;
    }
    const std::uint32_t value = DecodeUtf8Sequence(s, n, i);
    if (value == kBadSequence) {
      *invalid = true;
      *out++ = kReplacementCharacter;
    } else if (value >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 | ((value - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 | ((value - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(value);
    }
  }
  return static_cast<std::size_t>(out - start);
}

std::u16string Decode(CodePage codePage, std::string_view bytes, bool* invalid) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::u16string units;
  units.reserve(n);  // never more units than bytes
  char16_t block[kBlock + 32];
  std::size_t i = 0;
  while (i < n) {
    const std::size_t limit = std::min(n, i + kBlock);
    const std::size_t count = codePage == CodePage::kGbk ? DecodeGbkBlock(s, n, i, limit, block, invalid)
                                                         : DecodeUtf8Block(s, n, i, limit, block, invalid);
    units.append(block, count);
  }
  return units;
}

// ---- UTF-16 to code page 936 ----

std::string EncodeGbk(std::u16string_view units, bool* missing) {
  const GbkTables& tables = Tables();
  std::string bytes;
  bytes.reserve(units.size() + units.size() / 2);
  char block[2 * kBlock + 32];
  const char16_t* s = units.data();
  const std::size_t n = units.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t limit = std::min(n, i + kBlock);
    char* out = block;
    while (i < limit) {
#if defined(__SSE2__)
      while (limit - i >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
        i += 16;
        out += 16;
      }
      if (i >= limit) break;
#endif
      out += PutGbk(tables, s[i++], out, missing);
    }
    bytes.append(block, static_cast<std::size_t>(out - block));
  }
  return bytes;
}

// ---- UTF-16 to UTF-8 ----

std::string EncodeUtf8(std::u16string_view units, bool* invalid) {
  std::string bytes;
  bytes.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else {
        *invalid = true;
        c = kReplacementCharacter;
      }
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return bytes;
}

std::string Encode(CodePage codePage, std::u16string_view units, bool* bad) {
  return codePage == CodePage::kGbk ? EncodeGbk(units, bad) : EncodeUtf8(units, bad);
}

// The composition of `base` and `mark` that code page 936 can write, or 0.
char16_t Compose(char16_t base, char16_t mark) {
  const auto* begin = std::begin(kCp936Compositions);
  const auto* end = std::end(kCp936Compositions);
  const auto* found = std::lower_bound(begin, end, std::pair{base, mark}, [](const auto& entry, const auto& key) {
    return entry[0] != key.first ? entry[0] < key.first : entry[1] < key.second;
  });
  if (found == end || (*found)[0] != base || (*found)[1] != mark) return 0;
  return static_cast<char16_t>((*found)[2]);
}

}  // namespace

std::u16string ToUtf16(CodePage codePage, std::string_view bytes) {
  bool invalid = false;
  return Decode(codePage, bytes, &invalid);
}

std::optional<std::u16string> ToUtf16Strict(CodePage codePage, std::string_view bytes) {
  bool invalid = false;
  std::u16string units = Decode(codePage, bytes, &invalid);
  if (invalid) return std::nullopt;
  return units;
}

std::string FromUtf16(CodePage codePage, std::u16string_view units) {
  bool bad = false;
  return Encode(codePage, units, &bad);
}

std::optional<std::string> FromUtf16Strict(CodePage codePage, std::u16string_view units) {
  bool bad = false;
  std::string bytes = Encode(codePage, units, &bad);
  if (bad) return std::nullopt;
  return bytes;
}

std::string FromUtf16CompositeCheck(std::u16string_view units) {
  const GbkTables& tables = Tables();
  std::string bytes(units.size() * 2, '\0');
  char* out = bytes.data();
  bool missing = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i + 1 < units.size()) {
      if (const char16_t composed = Compose(units[i], units[i + 1])) {
        out += PutGbk(tables, composed, out, &missing);
        ++i;
        continue;
      }
    }
    out += PutGbk(tables, units[i], out, &missing);
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

namespace {

// UTF-8 to code page 936 in one pass. With `stopAtZero` the input ends at its
// first zero byte, exactly as if it had been cut there first.
std::string Utf8ToGbkPass(std::string_view utf8, bool stopAtZero) {
  const GbkTables& tables = Tables();
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::string bytes;
  // The replacement character and the surrogates have no code and become one
  // '?' each, so no sequence gives more bytes than it has.
  bytes.reserve(n);
  // A block of input bytes gives at most twice as many output bytes, whatever
  // the tables say, and the last sequence may run three bytes past the block.
  char block[2 * kBlock + 64];
  bool missing = false;
  bool ended = false;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
#endif
  while (i < n && !ended) {
    const std::size_t limit = std::min(n, i + kBlock);
    char* out = block;
    while (i < limit) {
#if defined(__SSE2__)
      int ascii = 16;
      while (ascii == 16 && limit - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
        int mask = _mm_movemask_epi8(chunk);
        if (stopAtZero) mask |= _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero));
        ascii = mask == 0 ? 16 : __builtin_ctz(static_cast<unsigned>(mask));
        i += static_cast<std::size_t>(ascii);
        out += ascii;
      }
      if (i >= limit) break;
#endif
      if (s[i] < 0x80) {
        if (s[i] == 0 && stopAtZero) {
          ended = true;
          break;
        }
        *out++ = static_cast<char>(s[i++]);
        continue;
      }
      // A run of well-formed three-byte sequences (all of CJK) takes the short
      // road; continuation bytes are never zero.
      const std::size_t runStart = i;
      while (i < limit && n - i >= 3 && (s[i] & 0xF0) == 0xE0 && (s[i + 1] & 0xC0) == 0x80 &&
             (s[i + 2] & 0xC0) == 0x80) {
        const std::uint32_t value = ((s[i] & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        if (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)) break;
        const std::uint16_t code = tables.encoded[value];
        out[0] = static_cast<char>(code & 0xFF);
        out[1] = static_cast<char>(code >> 8);
        out += code > 0xFF ? 2 : 1;
        i += 3;
      }
      if (i != runStart) continue;
      // Where the input ends for this sequence: at a zero byte among the bytes
      // it needs, when the input stops there.
      std::size_t end = n;
      if (stopAtZero) {
        const std::size_t following = kUtf8Following[s[i] - 0x80];
        for (std::size_t k = 1; k <= following && i + k < n; ++k) {
          if (s[i + k] == 0) {
            end = i + k;
            break;
          }
        }
      }
      const std::uint32_t value = DecodeUtf8Sequence(s, end, i);
      if (value == kBadSequence) {
        out += PutGbk(tables, kReplacementCharacter, out, &missing);
      } else if (value >= 0x10000) {
        out += PutGbk(tables, static_cast<char16_t>(0xD800 | ((value - 0x10000) >> 10)), out, &missing);
        out += PutGbk(tables, static_cast<char16_t>(0xDC00 | ((value - 0x10000) & 0x3FF)), out, &missing);
      } else {
        out += PutGbk(tables, static_cast<char16_t>(value), out, &missing);
      }
    }
    bytes.append(block, static_cast<std::size_t>(out - block));
  }
  return bytes;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Utf8ToGbkPass(utf8, false); }

std::string Utf8TextToGbk(std::string_view utf8) { return Utf8ToGbkPass(utf8, true); }

}  // namespace plimsar
