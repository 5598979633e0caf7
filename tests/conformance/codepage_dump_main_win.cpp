// Records what the Windows conversions give for every one- and two-byte code
// page 936 sequence, every UTF-16 code unit, every one- and two-byte UTF-8
// sequence, the three- and four-byte UTF-8 sequences around every boundary, a
// table of malformed UTF-8 and a fixed pseudo-random set of longer inputs.
// Usage: codepage_dump <output file>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/conformance/codepage_dump_format.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// Collects records in memory in the dump format and writes them in chunks. Record appends one
// record and writes the buffer once it passes 1 MiB. Flush writes and empties the buffer, and must
// be called once at the end, or the last part of the records is never written.
class DumpWriter {
 public:
  explicit DumpWriter(std::FILE* file) : file_(file) {}

  void Record(DumpOperation operation, const std::string& input, const std::optional<std::string>& output) {
    buffer_.push_back(static_cast<char>(operation));
    PutU32(input.size());
    buffer_.append(input);
    // A missing result is written as flag 0 with length 0, which the reader turns back into no
    // result.
    buffer_.push_back(output.has_value() ? 1 : 0);
    PutU32(output.has_value() ? output->size() : 0);
    if (output.has_value()) buffer_.append(*output);
    ++count_;
    // 1u << 20 is 1048576 bytes. Writing once the buffer passes that size keeps memory bounded
    // across the hundreds of thousands of records.
    if (buffer_.size() > (1u << 20)) Flush();
  }

  bool Flush() {
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok;
  }

  long count() const { return count_; }

 private:
  void PutU32(std::size_t n) {
    // Low byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }

  std::FILE* file_;
  std::string buffer_;
  long count_ = 0;
};

// Each code page 936 input gets a lenient and a strict record; the reader tells them apart by the
// operation byte.
void RecordGbkBytes(DumpWriter& out, const std::string& bytes) {
  out.Record(DumpOperation::kGbkToUtf16, bytes, UnitsToBytes(ToUtf16(CodePage::kGbk, bytes)));
  out.Record(DumpOperation::kGbkToUtf16Strict, bytes, MaybeUnitsToBytes(ToUtf16Strict(CodePage::kGbk, bytes)));
}

void RecordUtf8Bytes(DumpWriter& out, const std::string& bytes) {
  out.Record(DumpOperation::kUtf8ToUtf16, bytes, UnitsToBytes(ToUtf16(CodePage::kUtf8, bytes)));
  out.Record(DumpOperation::kUtf8ToUtf16Strict, bytes, MaybeUnitsToBytes(ToUtf16Strict(CodePage::kUtf8, bytes)));
  out.Record(DumpOperation::kUtf8ToGbk, bytes, Utf8ToGbk(bytes));
}

// The UTF-16 input is turned into its little-endian bytes once and shared by all five records.
void RecordUnits(DumpWriter& out, std::u16string_view units) {
  const std::string input = UnitsToBytes(units);
  out.Record(DumpOperation::kUtf16ToGbk, input, FromUtf16(CodePage::kGbk, units));
  out.Record(DumpOperation::kUtf16ToGbkStrict, input, FromUtf16Strict(CodePage::kGbk, units));
  out.Record(DumpOperation::kUtf16ToUtf8, input, FromUtf16(CodePage::kUtf8, units));
  out.Record(DumpOperation::kUtf16ToUtf8Strict, input, FromUtf16Strict(CodePage::kUtf8, units));
  out.Record(DumpOperation::kUtf16ToGbkCompositeCheck, input, FromUtf16CompositeCheck(units));
}

// Each int becomes one byte of its low eight bits, so values 0–255 give exactly those bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// splitmix64: the same sequence on every run.
struct Random {
  // The seed; each Next advances it, so the sequence depends only on its starting value.
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n−1; n must be positive.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// Length 1 to 8. Each byte is drawn from alphabet.size() + 1 choices: one of the alphabet's
// entries, or, for the extra choice, any byte 0–255. With the 20-entry code page 936 alphabet, a
// pick of 20 means a random byte, so bytes outside the alphabet still appear.
std::string RandomBytes(Random& random, const std::vector<int>& alphabet) {
  const int length = 1 + random.Below(8);
  std::string s;
  for (int i = 0; i < length; ++i) {
    const int pick = random.Below(static_cast<int>(alphabet.size()) + 1);
    s.push_back(static_cast<char>(pick == static_cast<int>(alphabet.size()) ? random.Below(256) : alphabet[pick]));
  }
  return s;
}

}  // namespace

}  // namespace plimsar

using namespace plimsar;


int main(int argc, char** argv) {
  // Exit code 2 for wrong usage and 1 for an output file that cannot be opened or written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: codepage_dump <output file>\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "codepage_dump: cannot write %s\n", argv[1]);
    return 1;
  }
  DumpWriter out(file);

  // Code page 936: every one- and two-byte sequence, and each lead-byte kind
  // followed by every byte and then a letter.
  for (int a = 0; a < 256; ++a) RecordGbkBytes(out, Bytes({a}));
  // 65536 two-byte inputs, with both the lead and the trail byte running over 0–255.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) RecordGbkBytes(out, Bytes({a, b}));
  }
  // Three-byte inputs show what each of these lead bytes does with the byte after it and with the
  // letter that follows.
  for (int lead : {0x80, 0x81, 0xA1, 0xA2, 0xAA, 0xD7, 0xF8, 0xFE, 0xFF}) {
    for (int b = 0; b < 256; ++b) RecordGbkBytes(out, Bytes({lead, b, 'A'}));
  }

  // UTF-16: every single code unit, surrogates in and out of pairs.
  for (int u = 0; u < 0x10000; ++u) RecordUnits(out, std::u16string(1, static_cast<char16_t>(u)));
  // Surrogate pairs, pairs in the wrong order, lone surrogates, and letters or kana followed by
  // combining marks, for the composite check.
  const std::u16string units[] = {
      u"\xD800\xDC00", u"\xDBFF\xDFFF", u"\xD83D\xDE00", u"\xDC00\xD800", u"\xD800\xD800",
      u"a\xD800", u"\xDC00" u"a", u"\xD800" u"a\xDC00", u"\x4E2D\xD800\xDC00\x4E2D",
      u"e\x0301", u"a\x0300", u"\x00E9", u"\x0301", u"\x4E2D\x0301", u"A\x0308\x0301",
      u"n\x0303x", u"\x3042\x3099", u"\x304B\x3099", u"o\x0302\x0301",
  };
  for (const auto& u : units) RecordUnits(out, u);
  // Every base letter and kana before every combining mark, for the composite check.
  std::vector<char16_t> bases;
  for (char16_t c = 0x20; c < 0x250; ++c) bases.push_back(c);
  for (char16_t c = 0x3040; c < 0x3100; ++c) bases.push_back(c);
  for (char16_t c = 0x1100; c < 0x1113; ++c) bases.push_back(c);
  std::vector<char16_t> marks;
  for (char16_t c = 0x300; c < 0x370; ++c) marks.push_back(c);
  for (char16_t c : {0x3099, 0x309A, 0x1161, 0x1175, 0x11A8, 0x0338}) marks.push_back(c);
  // Every base before every mark: 560 + 192 + 19 = 771 bases times 112 + 6 = 118 marks gives 90978
  // two-unit inputs, each recorded for the composite-check operation only.
  for (char16_t base : bases) {
    for (char16_t mark : marks) {
      const std::u16string pair{base, mark};
      out.Record(DumpOperation::kUtf16ToGbkCompositeCheck, UnitsToBytes(pair), FromUtf16CompositeCheck(pair));
    }
  }

  // UTF-8: every one- and two-byte sequence; three- and four-byte sequences
  // around the boundaries of every lead byte.
  for (int a = 0; a < 256; ++a) RecordUtf8Bytes(out, Bytes({a}));
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) RecordUtf8Bytes(out, Bytes({a, b}));
  }
  const int continuations[] = {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xAF, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
  // For the 64 leads C0–FF, 16 × 16 continuation choices give 256 three-byte inputs each, 16384 in
  // all. The 16 leads from F0 add 4 four-byte inputs per pair, another 16 × 256 × 4 = 16384.
  for (int lead = 0xC0; lead < 0x100; ++lead) {
    for (int b : continuations) {
      for (int c : continuations) {
        RecordUtf8Bytes(out, Bytes({lead, b, c}));
        if (lead >= 0xF0) {
          for (int d : {0x41, 0x80, 0xBF, 0xC0}) RecordUtf8Bytes(out, Bytes({lead, b, c, d}));
        }
      }
    }
  }
  const std::string malformed[] = {
      Bytes({0xC0, 0x80}),                    // overlong zero
      Bytes({0xC1, 0xBF}),                    // overlong U+007F
      Bytes({0xE0, 0x80, 0x80}),              // overlong three-byte
      Bytes({0xE0, 0x9F, 0xBF}),              // overlong U+07FF
      Bytes({0xF0, 0x80, 0x80, 0x80}),        // overlong four-byte
      Bytes({0xF0, 0x8F, 0xBF, 0xBF}),        // overlong U+FFFF
      Bytes({0xED, 0xA0, 0x80}),              // U+D800 encoded
      Bytes({0xED, 0xBF, 0xBF}),              // U+DFFF encoded
      Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}),  // a surrogate pair encoded as two halves
      Bytes({0xF4, 0x90, 0x80, 0x80}),        // beyond U+10FFFF
      Bytes({0xF5, 0x80, 0x80, 0x80}),
      Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),  // five-byte form
      Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}),
      Bytes({0xE4, 0xB8}),                    // truncated 中
      Bytes({0xE4, 0xB8, 'a'}),
      Bytes({0xE4, 'a', 0xAD}),
      Bytes({0xF0, 0x9F, 0x98}),              // truncated four-byte
      Bytes({0xF0, 0x9F, 0x98, 'a'}),
      Bytes({0x80, 0x80, 0x80}),              // stray continuation bytes
      Bytes({0xE4, 0xB8, 0xAD, 0xAD}),
      Bytes({0xFE, 0xFF, 0xFE}),
      Bytes({0xEF, 0xBB, 0xBF, 'a'}),         // byte order mark
      Bytes({0xEF, 0xBF, 0xBE}),              // U+FFFE
      Bytes({0xF4, 0x8F, 0xBF, 0xBF}),        // U+10FFFF
      Bytes({0xE4, 0xB8, 0x00, 0xAD}),
      Bytes({'a', 0xC3, 0x00, 'b'}),
  };
  // Each malformed or edge input goes through all three UTF-8 operations.
  for (const auto& m : malformed) RecordUtf8Bytes(out, m);

  // Longer inputs made of the bytes that matter most.
  Random random{20240611};
  const std::vector<int> gbkAlphabet = {0x00, 0x20, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xA1,
                                        0xA3, 0xA9, 0xAA, 0xB0, 0xD0, 0xD6, 0xF7, 0xF8, 0xFE, 0xFF};
  const std::vector<int> utf8Alphabet = {0x00, 0x61, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xAD, 0xB8, 0xBF,
                                         0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEE, 0xEF, 0xF0, 0xF1,
                                         0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF};
  // The code page 936, UTF-8 and UTF-16 random inputs all draw from one generator in turn, so
  // changing an earlier loop's count changes every later input.
  for (int i = 0; i < 20000; ++i) RecordGbkBytes(out, RandomBytes(random, gbkAlphabet));
  for (int i = 0; i < 20000; ++i) RecordUtf8Bytes(out, RandomBytes(random, utf8Alphabet));
  const std::vector<char16_t> unitAlphabet = {0x0000, 0x0041, 0x007F, 0x0080, 0x00B7, 0x00E9, 0x0301, 0x20AC,
                                              0x3000, 0x4E2D, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xF8F5,
                                              0xFFFD, 0xFFFF};
  for (int i = 0; i < 20000; ++i) {
    std::u16string u;
    // Lengths of 1 to 6 units; the extra choice, as in RandomBytes, picks any unit from 0 to
    // 0xFFFF.
    const int length = 1 + random.Below(6);
    for (int k = 0; k < length; ++k) {
      const int pick = random.Below(static_cast<int>(unitAlphabet.size()) + 1);
      u.push_back(pick == static_cast<int>(unitAlphabet.size()) ? static_cast<char16_t>(random.Below(0x10000))
                                                                : unitAlphabet[pick]);
    }
    RecordUnits(out, u);
  }

  // The final Flush writes what is left in the buffer. If it fails, fclose is not reached, and the
  // program exits with 1 either way.
  const bool ok = out.Flush() && std::fclose(file) == 0;
  if (!ok) {
    std::fprintf(stderr, "codepage_dump: writing %s failed\n", argv[1]);
    return 1;
  }
  // The count includes every record, both the buffered ones and those already written.
  std::printf("codepage_dump: %ld records written to %s\n", out.count(), argv[1]);
  return 0;
}
