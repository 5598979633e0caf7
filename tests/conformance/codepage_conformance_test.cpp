// Compares the native code page codec with what the Windows conversions gave
// under Wine, as recorded by codepage_dump in the Windows build tree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "tests/conformance/codepage_dump_format.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// Two bytes make one unit, low byte first, as the dump stores UTF-16; for example, bytes 2D 4E
// give unit 0x4E2D. An odd trailing byte is dropped.
std::u16string BytesToUnits(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

// What the native codec gives for one recorded operation.
std::optional<std::string> Native(DumpOperation operation, const std::string& input) {
  // Each case must make the same call, with the same byte form, that the dump writer used for that
  // operation, or every record of it would differ. The strict forms give no value when a
  // conversion fails, which matches a record with no output.
  switch (operation) {
    case DumpOperation::kGbkToUtf16: return UnitsToBytes(ToUtf16(CodePage::kGbk, input));
    case DumpOperation::kGbkToUtf16Strict: return MaybeUnitsToBytes(ToUtf16Strict(CodePage::kGbk, input));
    case DumpOperation::kUtf16ToGbk: return FromUtf16(CodePage::kGbk, BytesToUnits(input));
    case DumpOperation::kUtf16ToGbkStrict: return FromUtf16Strict(CodePage::kGbk, BytesToUnits(input));
    case DumpOperation::kUtf8ToUtf16: return UnitsToBytes(ToUtf16(CodePage::kUtf8, input));
    case DumpOperation::kUtf8ToUtf16Strict: return MaybeUnitsToBytes(ToUtf16Strict(CodePage::kUtf8, input));
    case DumpOperation::kUtf16ToUtf8: return FromUtf16(CodePage::kUtf8, BytesToUnits(input));
    case DumpOperation::kUtf16ToUtf8Strict: return FromUtf16Strict(CodePage::kUtf8, BytesToUnits(input));
    case DumpOperation::kUtf16ToGbkCompositeCheck: return FromUtf16CompositeCheck(BytesToUnits(input));
    case DumpOperation::kUtf8ToGbk: return Utf8ToGbk(input);
  }
  // Reached only for an operation value outside the enumerators; the test rejects those before
  // calling.
  return std::nullopt;
}

// One byte becomes two upper-case hex digits and a space, so E4 B8 gives "E4 B8 ". An empty string
// gives "(empty)", which keeps an empty result apart from "(no result)" in Show.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s.push_back(digits[c >> 4]);
    s.push_back(digits[c & 15]);
    s.push_back(' ');
  }
  return s.empty() ? "(empty)" : s;
}

std::string Show(const std::optional<std::string>& result) { return result ? Hex(*result) : "(no result)"; }

// Reads the dump; fails the test when it is missing or cut short.
std::string ReadDump() {
  const char* winBuild = std::getenv("PLIMSAR_WIN_BUILD");
  // An unset or empty variable gives empty data; the test skips when the variable is unset, and an
  // empty value fails on the empty-dump check.
  if (winBuild == nullptr || *winBuild == '\0') return {};
  const std::string path = std::string(winBuild) + "/tests/conformance/" + kCodepageDumpFile;
  // Opened in binary mode so that no byte is changed on the way in.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "PLIMSAR_WIN_BUILD is set but " << path
                  << " is missing: run the Windows flavour's ctest (codepage_dump) first";
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t GetU32(const std::string& data, std::size_t at) {
  std::uint32_t v = 0;
  // Reads four bytes, low byte first: 05 00 00 00 gives 5. The caller checks first that the four
  // bytes are there.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(CodepageConformance, NativeCodecGivesWhatWindowsGives) {
  if (std::getenv("PLIMSAR_WIN_BUILD") == nullptr) {
    GTEST_SKIP() << "PLIMSAR_WIN_BUILD is not set: no Windows build to compare with "
                    "(scripts/test.sh sets it after running the Windows tests)";
  }
  const std::string data = ReadDump();
  ASSERT_FALSE(data.empty()) << "the dump is empty";

  // Indexed by the operation value 1–10; slot 0 is never used, hence the +1.
  std::array<long, kDumpOperationCount + 1> records{};
  std::array<long, kDumpOperationCount + 1> mismatches{};
  std::ostringstream report;
  int reported = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    // Five bytes: the operation byte and the four-byte input length.
    ASSERT_LE(at + 5, data.size()) << "dump cut short";
    const auto operation = static_cast<DumpOperation>(data[at]);
    const int index = static_cast<unsigned char>(data[at]);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, kDumpOperationCount);
    const std::uint32_t inputLength = GetU32(data, at + 1);
    at += 5;
    // Comparing with the bytes left, rather than adding the length to at, cannot overflow, and at
    // never exceeds data.size() here.
    ASSERT_LE(inputLength, data.size() - at) << "dump cut short";
    const std::string input = data.substr(at, inputLength);
    at += inputLength;
    ASSERT_LE(at + 5, data.size()) << "dump cut short";
    // Any non-zero flag byte counts as a result; the writer writes 1.
    const bool hasOutput = data[at] != 0;
    const std::uint32_t outputLength = GetU32(data, at + 1);
    at += 5;
    ASSERT_LE(outputLength, data.size() - at) << "dump cut short";
    const std::optional<std::string> windows =
        hasOutput ? std::optional<std::string>(data.substr(at, outputLength)) : std::nullopt;
    at += outputLength;

    ++records[static_cast<std::size_t>(index)];
    const std::optional<std::string> native = Native(operation, input);
    // Two missing results are equal; a missing and a present one differ; otherwise the bytes are
    // compared.
    if (native != windows) {
      ++mismatches[static_cast<std::size_t>(index)];
      // reported goes on counting past 40, so the check after the loop still fails, but only the
      // first 40 mismatches are described.
      if (reported++ < 40) {
        report << "operation " << index << " input " << Hex(input) << ": Windows " << Show(windows)
               << ", native " << Show(native) << "\n";
      }
    }
  }
  for (int op = 1; op <= kDumpOperationCount; ++op) {
    EXPECT_EQ(mismatches[static_cast<std::size_t>(op)], 0)
        << "operation " << op << ": " << mismatches[static_cast<std::size_t>(op)] << " of "
        << records[static_cast<std::size_t>(op)] << " records differ";
  }
  EXPECT_EQ(reported, 0) << report.str();
  // Every one- and two-byte code page 936 input and every code unit is there.
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kGbkToUtf16)], 256 + 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kGbkToUtf16Strict)], 256 + 65536);
  // Each of the five UTF-16 operations gets at least one record for each of the 65536 single code
  // units.
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf16ToGbk)], 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf16ToGbkStrict)], 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf16ToUtf8)], 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf16ToUtf8Strict)], 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf8ToUtf16)], 256 + 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf8ToUtf16Strict)], 256 + 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf8ToGbk)], 256 + 65536);
  EXPECT_GE(records[static_cast<std::size_t>(DumpOperation::kUtf16ToGbkCompositeCheck)], 65536);
}

}  // namespace

}  // namespace plimsar
