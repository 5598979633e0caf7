// The settings file's text format, without any file.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/codepage.h"

namespace plimsar {

namespace {

// A code page 936 text as UTF-8.
std::string Utf8(std::string_view text) { return FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, text)); }

// The entries as "path=value" lines of unescaped text, for comparing.
std::vector<std::string> Lines(const SettingsFileContent& content) {
  std::vector<std::string> lines;
  for (const SettingsEntry& e : content.entries) lines.push_back(e.path + "=" + e.value);
  return lines;
}

TEST(SettingsFileTest, ParsesEveryLineThatParsesAndMarksTheRest) {
  const struct {
    std::string bytes;
    std::vector<std::string> entries;
    bool damaged;
  } cases[] = {
      {"", {}, false},
      {"# plimsar settings\n", {}, false},
      {"# plimsar settings\nk\\a=一\n\nk\\b=\n", {"k\\a=一", "k\\b="}, false},
      {"k\\a=1\n", {"k\\a=1"}, false},  // no header
      {"k\\%3D%25=a%0D%0A%09b%3d\n", {"k\\=%=a\r\n\tb="}, false},
      // A later line for the same path, in other letter case, replaces the value in place.
      {"K\\A=1\nk\\b=2\nk\\a=3\n", {"k\\a=3", "k\\b=2"}, false},
      // Same bytes after the backslash split but other paths.
      {"a\\bc=1\nab\\c=2\n", {"a\\bc=1", "ab\\c=2"}, false},
      {"k\\a=1\nk\\b=2", {"k\\a=1"}, true},  // the last line was cut off
      {"no separator\nk\\a=1\n", {"k\\a=1"}, true},
      {"%zz=1\nk\\%4=1\nk\\a=%\n", {}, true},
      {"k\\a=tab\there\n", {}, true},
      {"# plimsar settings\n# plimsar settings\n", {}, true},
  };
  for (const auto& c : cases) {
    const SettingsFileContent content = ParseSettingsFile(c.bytes);
    EXPECT_EQ(Lines(content), c.entries) << c.bytes;
    EXPECT_EQ(content.damaged, c.damaged) << c.bytes;
  }
}

TEST(SettingsFileTest, FormatsWhatParsesBack) {
  SettingsFileContent content;
  SetSettingsEntry(&content, "software\\Zelvio\\图文教程", "关");
  SetSettingsEntry(&content, "k\\odd=name", "a=b%c\nd\x7F");
  SetSettingsEntry(&content, std::string("k\\cut\0off", 9), std::string("v\0w", 3));
  SetSettingsEntry(&content, "SOFTWARE\\zelvio\\图文教程", "开");
  const std::string bytes = FormatSettingsFile(content);
  EXPECT_EQ(bytes, Utf8("# plimsar settings, UTF-8\nsoftware\\Zelvio\\图文教程=开\nk\\odd%3Dname=a%3Db%25c%0Ad%7F\nk\\cut=v\n"));
  const SettingsFileContent again = ParseSettingsFile(bytes);
  EXPECT_FALSE(again.damaged);
  EXPECT_EQ(Lines(again), Lines(content));
  ASSERT_NE(FindSettingsEntry(again, "Software\\ZELVIO\\图文教程"), nullptr);
  EXPECT_EQ(FindSettingsEntry(again, "Software\\ZELVIO\\图文教程")->value, "开");
  EXPECT_EQ(FindSettingsEntry(again, "k\\missing"), nullptr);
}

TEST(SettingsFileTest, WritesUtf8AndReadsEarlierCodePage936Files) {
  const struct {
    std::string bytes;                 // the file
    std::vector<std::string> entries;  // what it holds, as code page 936 texts
    bool codePage936;                  // read as an earlier version's file
  } cases[] = {
      {"# plimsar settings, UTF-8\nk\\a=1\n", {"k\\a=1"}, false},
      {Utf8("# plimsar settings, UTF-8\n软件\\图文教程=开\n"), {"软件\\图文教程=开"}, false},
      // An earlier version's first line: code page 936, even where the bytes
      // are valid UTF-8 too ("一" is D2 BB).
      {"# plimsar settings\n软件\\图文教程=开\n", {"软件\\图文教程=开"}, true},
      {"# plimsar settings\nk\\a=一\n", {"k\\a=一"}, true},
      {Utf8("# plimsar settings, UTF-8\nk\\a=一\n"), {"k\\a=一"}, false},
      // Without a first line, whether the bytes are valid UTF-8 decides.
      {Utf8("k\\a=关\n"), {"k\\a=关"}, false},
      // Escapes stand for code page 936 bytes in both encodings.
      {Utf8("k\\a=%81%40关\n"), {"k\\a=\x81\x40关"}, false},
      {"k\\a=%81%40关\n", {"k\\a=\x81\x40关"}, true},
      // One stray byte of an earlier file makes the whole file code page 936.
      {"k\\a=关\nk\\b=\xff\n", {"k\\a=关", "k\\b=\xff"}, true},
  };
  for (const auto& c : cases) {
    const SettingsFileContent content = ParseSettingsFile(c.bytes);
    EXPECT_EQ(Lines(content), c.entries) << c.bytes;
    EXPECT_EQ(content.codePage936, c.codePage936) << c.bytes;
    EXPECT_FALSE(content.damaged) << c.bytes;
    // Written again, it is UTF-8 and holds the same.
    const std::string again = FormatSettingsFile(content);
    EXPECT_TRUE(ToUtf16Strict(CodePage::kUtf8, again).has_value()) << again;
    const SettingsFileContent reread = ParseSettingsFile(again);
    EXPECT_FALSE(reread.codePage936);
    EXPECT_EQ(Lines(reread), c.entries) << again;
  }
}

TEST(SettingsFileTest, BytesThatAreNoCharacterKeepThemselvesAsEscapes) {
  // A lone lead byte, a byte pair outside the code page, a trail without lead.
  const std::string odd[] = {"\x81", "a\xff\xfe", "\x81\x7f", "关\x81"};
  for (const std::string& value : odd) {
    SettingsFileContent content;
    SetSettingsEntry(&content, "k\\关", value);
    const std::string bytes = FormatSettingsFile(content);
    EXPECT_TRUE(ToUtf16Strict(CodePage::kUtf8, bytes).has_value()) << bytes;
    const SettingsFileContent again = ParseSettingsFile(bytes);
    ASSERT_EQ(again.entries.size(), 1u) << bytes;
    EXPECT_EQ(again.entries[0].value, value) << bytes;
    EXPECT_EQ(again.entries[0].path, "k\\关") << bytes;
  }
}

}  // namespace

}  // namespace plimsar
