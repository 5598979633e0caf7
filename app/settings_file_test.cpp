// The settings file's text format, without any file.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plimsar {

namespace {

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
  EXPECT_EQ(bytes, "# plimsar settings\nsoftware\\Zelvio\\图文教程=开\nk\\odd%3Dname=a%3Db%25c%0Ad%7F\nk\\cut=v\n");
  const SettingsFileContent again = ParseSettingsFile(bytes);
  EXPECT_FALSE(again.damaged);
  EXPECT_EQ(Lines(again), Lines(content));
  ASSERT_NE(FindSettingsEntry(again, "Software\\ZELVIO\\图文教程"), nullptr);
  EXPECT_EQ(FindSettingsEntry(again, "Software\\ZELVIO\\图文教程")->value, "开");
  EXPECT_EQ(FindSettingsEntry(again, "k\\missing"), nullptr);
}

}  // namespace

}  // namespace plimsar
