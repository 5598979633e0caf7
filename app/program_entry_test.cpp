// The configuration each program build runs with, read from the environment
// through the platform's own calls.
#include "app/program_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace plimsar {

namespace {

// Sets (or, for nullopt, removes) a variable of this process's environment:
// on Windows through the wide API, elsewhere as UTF-8 bytes.
void SetEnvironment(const char* name, const std::optional<std::u16string>& value) {
#ifdef _WIN32
  // Names are ASCII, so each byte widens straight to one wide character.
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  // Each char16_t unit becomes one wchar_t, which on Windows is a UTF-16 unit too, so the value
  // carries over unchanged.
  const std::wstring wideValue = value ? std::wstring(value->begin(), value->end()) : std::wstring();
  // A null value pointer removes the variable instead of setting it empty.
  SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
#else
  if (!value) {
    ::unsetenv(name);
    return;
  }
  std::string utf8;
  for (char16_t unit : *value) {  // the values here are in the Basic Multilingual Plane
    // Units below 0x80 are ASCII and stay one byte.
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else if (unit < 0x800) {
      // Two-byte form: the bits above the low six go after 0xC0, the low six after 0x80.
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // Three-byte form, e.g. U+89C6: 0xE0|0x8, 0x80|0x27, 0x80|0x06, giving E8 A7 86.
      utf8 += static_cast<char>(0xE0 | (unit >> 12));
      utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  ::setenv(name, utf8.c_str(), 1);
#endif
}

// One environment setup, and the origin and probe ConfigOfBuild must derive from it.
struct FixtureCase {
  const char* what;
  std::optional<std::u16string> origin;
  std::optional<std::u16string> probe;
  const char* expectedOrigin;
  const char* expectedProbe;
};

TEST(ConfigOfBuild, FixtureBuildTakesTheServerFromTheEnvironment) {
  const FixtureCase cases[] = {
      {"both set", u"127.0.0.1:8765", u"http://127.0.0.1:9/p", "127.0.0.1:8765", "http://127.0.0.1:9/p"},
      {"probe unset", u"127.0.0.1:8765", std::nullopt, "127.0.0.1:8765", "http://127.0.0.1:8765/"},
      {"probe empty", u"127.0.0.1:8765", u"", "127.0.0.1:8765", "http://127.0.0.1:8765/"},
      {"nothing set", std::nullopt, std::nullopt, "127.0.0.1:1", "http://127.0.0.1:1/"},
  };
  for (const FixtureCase& c : cases) {
    // Each case sets both variables, so no case inherits the previous one's values.
    SetEnvironment("PLIMSAR_FIXTURE_ORIGIN", c.origin);
    SetEnvironment("PLIMSAR_PROBE_URL", c.probe);
    const ProgramConfig config = ConfigOfBuild(ProgramBuild::kFixture);
    const ProgramConfig expected = FixtureProgramConfig(c.expectedOrigin, c.expectedProbe);
    // The addresses built from the origin must match what FixtureProgramConfig makes of the
    // expected pair.
    EXPECT_EQ(config.sharePageUrl, expected.sharePageUrl) << c.what;
    EXPECT_EQ(config.tutorialVideoUrl, expected.tutorialVideoUrl) << c.what;
    EXPECT_EQ(config.updateNoticeUrl, expected.updateNoticeUrl) << c.what;
    EXPECT_EQ(config.tudouWebHost, c.expectedOrigin) << c.what;
    EXPECT_EQ(config.connectivityProbeUrl, c.expectedProbe) << c.what;
    // A value not taken from the environment stays as in the shipped configuration.
    EXPECT_EQ(config.authorAccount, DefaultProgramConfig().authorAccount) << c.what;
  }
  // Both variables are removed so that later tests see them unset.
  SetEnvironment("PLIMSAR_FIXTURE_ORIGIN", std::nullopt);
  SetEnvironment("PLIMSAR_PROBE_URL", std::nullopt);
}

TEST(ConfigOfBuild, ShippedBuildIgnoresTheEnvironment) {
  // The origin is set only to show that the shipped build does not read it.
  SetEnvironment("PLIMSAR_FIXTURE_ORIGIN", u"127.0.0.1:8765");
  const ProgramConfig config = ConfigOfBuild(ProgramBuild::kShipped);
  SetEnvironment("PLIMSAR_FIXTURE_ORIGIN", std::nullopt);
  const ProgramConfig shipped = DefaultProgramConfig();
  EXPECT_EQ(config.sharePageUrl, shipped.sharePageUrl);
  EXPECT_EQ(config.tudouWebHost, "www.tudou.com");
  EXPECT_EQ(config.connectivityProbeUrl, "http://www.163.com/");
}

TEST(EnvironmentText, ComesInCodePage936) {
  SetEnvironment("PLIMSAR_ENTRY_TEST_VALUE", u"a\u89C6\u9891b");  // "a视频b"
  // The literal is split so that b is not read as a further hex digit of \xB5.
  EXPECT_EQ(EnvironmentText("PLIMSAR_ENTRY_TEST_VALUE"), "a\xCA\xD3\xC6\xB5" "b");
  SetEnvironment("PLIMSAR_ENTRY_TEST_VALUE", std::nullopt);
  // An unset variable reads as the empty text.
  EXPECT_EQ(EnvironmentText("PLIMSAR_ENTRY_TEST_VALUE"), "");
}

}  // namespace

}  // namespace plimsar
