// The file in which the Windows build records what the platform's conversions
// give, for the native build to compare its own codec with.
//
// A sequence of records, each:
//   u8  operation (DumpOperation)
//   u32 input length in bytes, then the input (UTF-16 inputs as little-endian units)
//   u8  1 when the conversion gave a result, 0 when it gave none (strict forms)
//   u32 output length in bytes, then the output (UTF-16 outputs as little-endian units)
// All u32 values are little-endian.
#ifndef PLIMSAR_TESTS_CONFORMANCE_CODEPAGE_DUMP_FORMAT_H_
#define PLIMSAR_TESTS_CONFORMANCE_CODEPAGE_DUMP_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plimsar {

enum class DumpOperation : std::uint8_t {
  kGbkToUtf16 = 1,
  kGbkToUtf16Strict = 2,
  kUtf16ToGbk = 3,
  kUtf16ToGbkStrict = 4,
  kUtf8ToUtf16 = 5,
  kUtf8ToUtf16Strict = 6,
  kUtf16ToUtf8 = 7,
  kUtf16ToUtf8Strict = 8,
  // WideCharToMultiByte(936, WC_COMPOSITECHECK), as the regular-expression
  // object converts match texts back.
  kUtf16ToGbkCompositeCheck = 9,
  // Utf8ToGbk: UTF-8 to code page 936 in one call.
  kUtf8ToGbk = 10,
};

inline constexpr int kDumpOperationCount = 10;

// Name of the dump file inside the conformance folder of the Windows build tree.
inline constexpr const char kCodepageDumpFile[] = "codepage_dump.bin";

// UTF-16 units as the little-endian bytes the records hold.
inline std::string UnitsToBytes(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

// The same for a strict conversion's result, which may be missing.
inline std::optional<std::string> MaybeUnitsToBytes(const std::optional<std::u16string>& units) {
  if (!units.has_value()) return std::nullopt;
  return UnitsToBytes(*units);
}

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_CONFORMANCE_CODEPAGE_DUMP_FORMAT_H_
