// The settings store: on Windows through the real registry (under Wine), else
// on the settings file.
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "text/codepage.h"
#else
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#endif

namespace {

TEST(SplitSettingPathTest, SplitsAtTheLastBackslashThatIsACharacter) {
  const struct {
    std::string path, key, name;
  } cases[] = {
      {"software\\Zelvio\\图文教程", "software\\Zelvio", "图文教程"},
      {"a\\b\\", "a\\b", ""},
      {"name", "", "name"},
      {"", "", ""},
      // 0x95 0x5C is one two-byte character whose second byte is a backslash.
      {"k\\x\x95\x5Cy", "k", "x\x95\x5Cy"},
      {"k\\\x95\x5C", "k", "\x95\x5C"},
      {std::string("a\\b\0\\c", 7), "a", "b"},
  };
  for (const auto& c : cases) {
    SettingPath split = SplitSettingPath(c.path);
    EXPECT_EQ(split.key, c.key) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

#ifdef _WIN32

// Every test works under its own key, removed afterwards.
class SettingsStoreTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "software\\Zelvio测试";
  static std::wstring Wide(std::string_view text) {
    std::u16string u = ToUtf16(CodePage::kGbk, text);
    return std::wstring(u.begin(), u.end());
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kKey).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kKey).c_str());
  }
  static std::string Path(std::string_view rest) { return std::string(kKey) + "\\" + std::string(rest); }
  // Sets a raw value the way another program would.
  static void SetRaw(HKEY root, std::string_view key, std::string_view name, DWORD type, const std::wstring& value) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), 0);
    ASSERT_EQ(RegSetValueExW(h, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              0);
    RegCloseKey(h);
  }
};

TEST_F(SettingsStoreTest, WritesChineseNamesAndValuesUnderTheMachineKey) {
  const std::string path = Path("子键\\第一次运行");
  EXPECT_FALSE(SettingExists(path));
  EXPECT_EQ(ReadSetting(path), "");
  WriteSetting(path, "假");
  EXPECT_TRUE(SettingExists(path));
  EXPECT_EQ(ReadSetting(path), "假");
  WriteSetting(path, "开关");
  EXPECT_EQ(ReadSetting(path), "开关");
  // Stored as a REG_SZ of the text's UTF-16 units plus the terminator.
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("子键")).c_str(), 0, KEY_READ, &h), 0);
  wchar_t data[16] = {};
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExW(h, Wide("第一次运行").c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size), 0);
  RegCloseKey(h);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 3 * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(data), L"\u5f00\u5173");
  // Names are the registry's: letter case does not matter.
  EXPECT_EQ(ReadSetting("SOFTWARE\\zelvio测试\\子键\\第一次运行"), "开关");
}

TEST_F(SettingsStoreTest, ExpandsExpandableTextsAndIgnoresOtherTypes) {
  SetEnvironmentVariableW(L"PLIMSAR_STORE_TEST", Wide("展开").c_str());
  SetRaw(HKEY_LOCAL_MACHINE, kKey, "路径", REG_EXPAND_SZ, L"%PLIMSAR_STORE_TEST%\\x");
  EXPECT_EQ(ReadSetting(Path("路径")), "展开\\x");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kKey).c_str(), 0, KEY_WRITE, &h), 0);
  DWORD number = 7;
  RegSetValueExW(h, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
  EXPECT_TRUE(SettingExists(Path("number")));
  EXPECT_EQ(ReadSetting(Path("number")), "");
  EXPECT_FALSE(SettingExists(Path("missing")));
  EXPECT_FALSE(SettingExists("software\\Zelvio测试不存在\\x"));
}

TEST_F(SettingsStoreTest, PerUserValueComesFirstUntilAMachineWriteReplacesIt) {
  SetRaw(HKEY_LOCAL_MACHINE, kKey, "图文教程", REG_SZ, Wide("机器"));
  SetRaw(HKEY_CURRENT_USER, kKey, "图文教程", REG_SZ, Wide("用户"));
  EXPECT_EQ(ReadSetting(Path("图文教程")), "用户");
  WriteSetting(Path("图文教程"), "关");
  EXPECT_EQ(ReadSetting(Path("图文教程")), "关");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(kKey).c_str(), 0, KEY_READ, &h), 0);
  EXPECT_NE(RegQueryValueExW(h, Wide("图文教程").c_str(), nullptr, nullptr, nullptr, nullptr), 0);
  RegCloseKey(h);
}

TEST_F(SettingsStoreTest, RefusedMachineWriteGoesToTheUser) {
  // The system refuses a lasting key under a volatile one, as it refuses an
  // ordinary user any write under HKEY_LOCAL_MACHINE.
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("易失")).c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_WRITE, nullptr, &h, nullptr),
            0);
  RegCloseKey(h);
  const std::string path = Path("易失\\子键\\图文教程");
  WriteSetting(path, "关");
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("易失\\子键")).c_str(), 0, KEY_READ, &h), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path("易失\\子键")).c_str(), 0, KEY_READ, &h), 0);
  RegCloseKey(h);
  EXPECT_TRUE(SettingExists(path));
  EXPECT_EQ(ReadSetting(path), "关");
}

#else

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "plimsar-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/sub/settings";
    ::setenv("PLIMSAR_SETTINGS_FILE", file_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("PLIMSAR_SETTINGS_FILE");
    for (const std::string& f : Files()) std::remove((folder_ + "/sub/" + f).c_str());
    ::rmdir((folder_ + "/sub").c_str());
    ::rmdir(folder_.c_str());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir((folder_ + "/sub").c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }
  std::string Content() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void SetContent(const std::string& content) const { std::ofstream(file_, std::ios::binary) << content; }

  std::string folder_, file_;
};

TEST_F(SettingsStoreTest, RoundTripsAnyTextAndCreatesTheFolder) {
  EXPECT_EQ(SettingsFilePath(), file_);
  EXPECT_FALSE(SettingExists("software\\Zelvio\\第一次运行"));
  EXPECT_EQ(ReadSetting("software\\Zelvio\\第一次运行"), "");
  const std::string odd = "a=b%c\nd\r\te\\关";
  WriteSetting("software\\Zelvio\\第一次运行", "假");
  WriteSetting("software\\Zelvio\\odd=name", odd);
  WriteSetting("software\\Zelvio\\empty", "");
  EXPECT_TRUE(SettingExists("software\\Zelvio\\第一次运行"));
  EXPECT_EQ(ReadSetting("software\\Zelvio\\第一次运行"), "假");
  EXPECT_EQ(ReadSetting("software\\Zelvio\\odd=name"), odd);
  EXPECT_TRUE(SettingExists("software\\Zelvio\\empty"));
  EXPECT_EQ(ReadSetting("SOFTWARE\\zelvio\\第一次运行"), "假");  // names ignore letter case
  WriteSetting("Software\\Zelvio\\第一次运行", "真");
  EXPECT_EQ(ReadSetting("software\\Zelvio\\第一次运行"), "真");
  // Only the settings file is left: the temporary files were renamed over it.
  EXPECT_EQ(Files(), std::vector<std::string>{"settings"});
}

TEST_F(SettingsStoreTest, DamagedFileKeepsEveryReadableValueOnRewrite) {
  WriteSetting("k\\a", "一");
  WriteSetting("k\\b", "二");
  WriteSetting("k\\c", "三");
  const std::string whole = Content();
  // Cut in the middle of the last line, and a garbage line in between.
  std::string damaged = whole.substr(0, whole.size() - 3);
  damaged.insert(damaged.find("k\\b"), "garbage without separator\n%zz=%q\n");
  SetContent(damaged);
  EXPECT_EQ(ReadSetting("k\\a"), "一");
  EXPECT_EQ(ReadSetting("k\\b"), "二");
  EXPECT_FALSE(SettingExists("k\\c"));
  WriteSetting("k\\d", "四");
  EXPECT_EQ(ReadSetting("k\\a"), "一");
  EXPECT_EQ(ReadSetting("k\\b"), "二");
  EXPECT_EQ(ReadSetting("k\\d"), "四");
  // The damaged file is kept beside the new one.
  std::ifstream kept(file_ + ".damaged", std::ios::binary);
  std::ostringstream keptContent;
  keptContent << kept.rdbuf();
  EXPECT_EQ(keptContent.str(), damaged);
}

TEST_F(SettingsStoreTest, UnreadableFileCountsAsMissingValues) {
  SetContent(std::string("\x00\xff\x01garbage", 10));
  EXPECT_FALSE(SettingExists("k\\a"));
  WriteSetting("k\\a", "值");
  EXPECT_EQ(ReadSetting("k\\a"), "值");
}

#endif

}  // namespace
