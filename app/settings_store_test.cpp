// The settings store: on Windows through the real registry (under Wine), else
// on the settings file.
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "text/codepage.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/settings_file.h"
#include "text/codepage.h"
#endif

namespace plimsar {

namespace {

// The cases cover a trailing backslash (empty name), no backslash (empty key), the empty path, a
// backslash that is the second byte of a character, and a zero byte that cuts the path short.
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
  // EXPECT rather than ASSERT keeps checking the later cases after one fails, and each mismatch
  // prints the path that caused it.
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
  // Every Windows test writes below this key; its Chinese part is code page 936 text, which Wide
  // turns into UTF-16 for the registry calls.
  static constexpr const char* kKey = "software\\Zelvio测试";
  // The copy unit by unit relies on wchar_t holding one UTF-16 unit, as it does on Windows.
  static std::wstring Wide(std::string_view text) {
    std::u16string u = ToUtf16(CodePage::kGbk, text);
    return std::wstring(u.begin(), u.end());
  }
  // Removing the key under both roots means no test sees values that an earlier test left behind.
  void TearDown() override {
    if (WriterTag() != nullptr) return;  // the test that started this writer checks and removes
    // Both roots are cleared because a write lands under HKEY_LOCAL_MACHINE or, when that is
    // refused, under HKEY_CURRENT_USER.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(kKey).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(kKey).c_str());
  }
  // For example, Path("x") is "software\Zelvio测试\x".
  static std::string Path(std::string_view rest) { return std::string(kKey) + "\\" + std::string(rest); }
  // Set in a copy of this program started as one of several writers.
  static const char* WriterTag() { return std::getenv("PLIMSAR_SETTINGS_WRITER"); }
  // Sets a raw value the way another program would.
  static void SetRaw(HKEY root, std::string_view key, std::string_view name, DWORD type, const std::wstring& value) {
    // A failing ASSERT here returns only from SetRaw; the test is marked failed, but the caller
    // goes on.
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), 0);
    // The byte count includes the terminating zero unit, which string data in the registry
    // carries.
    ASSERT_EQ(RegSetValueExW(h, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              0);
    RegCloseKey(h);
  }
};

// Writes through the store, then opens the value directly to check where it went and in what form.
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
  // The write is looked for under the machine root, not the per-user one.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("子键")).c_str(), 0, KEY_READ, &h), 0);
  wchar_t data[16] = {};
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExW(h, Wide("第一次运行").c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size), 0);
  RegCloseKey(h);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Two characters plus the terminator make 3 units of 2 bytes each, so 6 bytes.
  EXPECT_EQ(size, 3 * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(data), L"\u5f00\u5173");
  // Names are the registry's: letter case does not matter.
  EXPECT_EQ(ReadSetting("SOFTWARE\\zelvio测试\\子键\\第一次运行"), "开关");
}

// A REG_EXPAND_SZ value reads with %PLIMSAR_STORE_TEST% replaced from this process's environment;
// a REG_DWORD value exists but reads as empty text.
TEST_F(SettingsStoreTest, ExpandsExpandableTextsAndIgnoresOtherTypes) {
  SetEnvironmentVariableW(L"PLIMSAR_STORE_TEST", Wide("展开").c_str());
  SetRaw(HKEY_LOCAL_MACHINE, kKey, "路径", REG_EXPAND_SZ, L"%PLIMSAR_STORE_TEST%\\x");
  EXPECT_EQ(ReadSetting(Path("路径")), "展开\\x");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(kKey).c_str(), 0, KEY_WRITE, &h), 0);
  DWORD number = 7;
  // The result is not checked; a failed write would show up as the SettingExists check below
  // failing.
  RegSetValueExW(h, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
  EXPECT_TRUE(SettingExists(Path("number")));
  EXPECT_EQ(ReadSetting(Path("number")), "");
  EXPECT_FALSE(SettingExists(Path("missing")));
  // A key that is missing altogether also reads as a value that does not exist.
  EXPECT_FALSE(SettingExists("software\\Zelvio测试不存在\\x"));
}

// Reads prefer the per-user value; after a write, the value read is the new one and the per-user
// copy is gone.
TEST_F(SettingsStoreTest, PerUserValueComesFirstUntilAMachineWriteReplacesIt) {
  SetRaw(HKEY_LOCAL_MACHINE, kKey, "图文教程", REG_SZ, Wide("机器"));
  SetRaw(HKEY_CURRENT_USER, kKey, "图文教程", REG_SZ, Wide("用户"));
  EXPECT_EQ(ReadSetting(Path("图文教程")), "用户");
  WriteSetting(Path("图文教程"), "关");
  EXPECT_EQ(ReadSetting(Path("图文教程")), "关");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(kKey).c_str(), 0, KEY_READ, &h), 0);
  // Querying the per-user value now fails: the write removed it.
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
  // The write needs 子键 under the volatile key, which the machine root refuses, so both levels are
  // created under HKEY_CURRENT_USER instead.
  const std::string path = Path("易失\\子键\\图文教程");
  WriteSetting(path, "关");
  // Nothing of the write exists under the machine root.
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("易失\\子键")).c_str(), 0, KEY_READ, &h), 0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path("易失\\子键")).c_str(), 0, KEY_READ, &h), 0);
  RegCloseKey(h);
  EXPECT_TRUE(SettingExists(path));
  EXPECT_EQ(ReadSetting(path), "关");
}

// Starts two copies of this test binary, filtered to this test, as writers "a" and "b"; both wait
// on one named event so that they write at the same time, and the parent then counts that all 200
// values landed.
TEST_F(SettingsStoreTest, TwoProgramsWritingAtOnceBothLand) {
  constexpr int kEach = 100;
  const auto path = [](const std::string& tag, int i) { return Path("并发\\" + tag + "-" + std::to_string(i)); };
  const auto value = [](int i) { return "值" + std::to_string(i); };
  if (const char* tag = WriterTag()) {
    // A copy started below: waits for the other one, then writes its share.
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, Wide(std::getenv("PLIMSAR_SETTINGS_WRITERS_GO")).c_str());
    ASSERT_NE(go, nullptr);
    WaitForSingleObject(go, INFINITE);
    CloseHandle(go);
    for (int i = 0; i < kEach; ++i) {
      WriteSetting(path(tag, i), value(i));
      EXPECT_EQ(ReadSetting(path(tag, i)), value(i));
    }
    // The copy's exit code carries its own EXPECT failures back to the parent.
    return;
  }
  // The process id in the event name keeps two runs of this test at once from releasing each
  // other's writers.
  const std::string event = "plimsar-settings-writers-" + std::to_string(GetCurrentProcessId());
  // A manual-reset event that starts unset: one SetEvent releases both writers and stays signaled.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, Wide(event).c_str());
  ASSERT_NE(go, nullptr);
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command =
      L"\"" + std::wstring(self) + L"\" --gtest_filter=SettingsStoreTest.TwoProgramsWritingAtOnceBothLand";
  // Each child inherits the environment as it stands when CreateProcessW runs, so the variables
  // are set before each start.
  SetEnvironmentVariableW(L"PLIMSAR_SETTINGS_WRITERS_GO", Wide(event).c_str());
  std::vector<HANDLE> writers;
  for (const wchar_t* tag : {L"a", L"b"}) {
    SetEnvironmentVariableW(L"PLIMSAR_SETTINGS_WRITER", tag);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::wstring line = command;
    // A failed start is only caught by the size check after SetEvent, so a writer that did start
    // is still released and never waits forever.
    if (CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      writers.push_back(process.hProcess);
    }
  }
  // Cleared so that this process's own TearDown, which looks at this variable, removes the keys.
  SetEnvironmentVariableW(L"PLIMSAR_SETTINGS_WRITER", nullptr);
  SetEnvironmentVariableW(L"PLIMSAR_SETTINGS_WRITERS_GO", nullptr);
  SetEvent(go);
  ASSERT_EQ(writers.size(), 2u);
  for (HANDLE writer : writers) {
    WaitForSingleObject(writer, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(writer, &code);
    // A copy exits nonzero when any of its checks failed.
    EXPECT_EQ(code, 0u);
    CloseHandle(writer);
  }
  CloseHandle(go);
  int landed = 0;
  for (const std::string tag : {"a", "b"}) {
    // Each comparison adds 1 when the value reads back.
    for (int i = 0; i < kEach; ++i) landed += ReadSetting(path(tag, i)) == value(i);
  }
  EXPECT_EQ(landed, 2 * kEach);
}

#else

// Each test gets a fresh temporary folder and points PLIMSAR_SETTINGS_FILE at "sub/settings" in
// it; "sub" does not exist yet, so the first write must create it.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "plimsar-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ + "/sub/settings";
    ::setenv("PLIMSAR_SETTINGS_FILE", file_.c_str(), 1);
  }
  // remove_all with an error_code does not throw, whatever a test left behind (a pipe, or a folder
  // at the settings path).
  void TearDown() override {
    ::unsetenv("PLIMSAR_SETTINGS_FILE");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The names in "sub", used to check that no temporary file was left beside the settings file.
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
  // The settings file's bytes as they are on disk.
  std::string Content() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Truncates and writes the file; the folder must already exist, so tests that start with it call
  // create_directories first.
  void SetContent(const std::string& content) const { std::ofstream(file_, std::ios::binary) << content; }

  std::string folder_, file_;
};

// The first write must create the missing "sub" folder.
TEST_F(SettingsStoreTest, RoundTripsAnyTextAndCreatesTheFolder) {
  EXPECT_EQ(SettingsFilePath(), file_);
  EXPECT_FALSE(SettingExists("software\\Zelvio\\第一次运行"));
  EXPECT_EQ(ReadSetting("software\\Zelvio\\第一次运行"), "");
  // The value mixes every byte that needs escaping ('=', '%', newline, CR, tab) with a backslash
  // and a two-byte character.
  const std::string odd = "a=b%c\nd\r\te\\关";
  WriteSetting("software\\Zelvio\\第一次运行", "假");
  // The '=' in the name must be escaped in the file, or the line would split there.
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

// Cutting 3 bytes takes the newline and the last two bytes of "三" off the final line, so k\c is
// lost while k\a and k\b stay readable.
TEST_F(SettingsStoreTest, DamagedFileKeepsEveryReadableValueOnRewrite) {
  WriteSetting("k\\a", "一");
  WriteSetting("k\\b", "二");
  WriteSetting("k\\c", "三");
  const std::string whole = Content();
  // Cut in the middle of the last line, and a garbage line in between.
  std::string damaged = whole.substr(0, whole.size() - 3);
  // Two lines that do not parse go in before k\b: one without '=', one with bad escapes.
  damaged.insert(damaged.find("k\\b"), "garbage without separator\n%zz=%q\n");
  SetContent(damaged);
  EXPECT_EQ(ReadSetting("k\\a"), "一");
  EXPECT_EQ(ReadSetting("k\\b"), "二");
  EXPECT_FALSE(SettingExists("k\\c"));
  // This write first saves the damaged bytes as "settings.damaged", then replaces the file.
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

// A zero byte, 0xFF and a control byte with no newline make one line that does not parse, so the
// file holds no values; the write then replaces it.
TEST_F(SettingsStoreTest, UnreadableFileCountsAsMissingValues) {
  SetContent(std::string("\x00\xff\x01garbage", 10));
  EXPECT_FALSE(SettingExists("k\\a"));
  WriteSetting("k\\a", "值");
  EXPECT_EQ(ReadSetting("k\\a"), "值");
}

// Runs `body` in a child process; its result is the child's exit code.
pid_t StartChild(const std::function<int()>& body) {
  // The child leaves through _exit, so it runs no exit handlers and flushes no stdio buffers it
  // copied from the parent, such as gtest's.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// The wait status of a child; -1 when it could not be waited for.
int WaitChild(pid_t pid) {
  // A failed fork returns -1, which the pid <= 0 check also turns into -1 here.
  int status = -1;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// Distinct from every result the child can give, because its result bits only reach 3.
constexpr int kCannotDropRights = 100;

// For three ways a file can be unreadable, a child reads and writes: it must see no value, its
// write must fail, the spoiled file must stay as it was, and nothing may be left beside it.
TEST_F(SettingsStoreTest, FileThatCannotBeReadIsNeverReplaced) {
  const std::string sub = folder_ + "/sub";
  const struct {
    const char* name;
    // Turns the written settings file into one that cannot be read.
    std::function<void()> spoil;
    // Whether the spoiled file still holds what was written.
    std::function<bool(const std::string& written)> kept;
    // Root reads a file whatever its mode: such a case runs as another user.
    bool unprivileged;
  } cases[] = {
      {"no read permission", [&] { ::chmod(file_.c_str(), 0); },
       [&](const std::string& written) {
         struct stat info;
         // Mode 0600 is restored first so that Content can read the file back.
         return ::stat(file_.c_str(), &info) == 0 && (info.st_mode & 0777) == 0 && ::chmod(file_.c_str(), 0600) == 0 &&
                Content() == written;
       },
       true},
      {"a folder",
       [&] {
         ::rename(file_.c_str(), (folder_ + "/inner").c_str());
         ::mkdir(file_.c_str(), 0700);
         ::rename((folder_ + "/inner").c_str(), (file_ + "/inner").c_str());
       },
       [&](const std::string& written) {
         // The written file was moved inside the folder that now stands at the settings path.
         std::ifstream in(file_ + "/inner", std::ios::binary);
         std::ostringstream s;
         s << in.rdbuf();
         return s.str() == written;
       },
       false},
      {"a named pipe",
       [&] {
         ::rename(file_.c_str(), (folder_ + "/kept").c_str());
         ::mkfifo(file_.c_str(), 0600);
       },
       [&](const std::string&) {
         // A pipe has no content to compare; it is enough that the pipe is still there.
         struct stat info;
         return ::stat(file_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
       },
       false},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without "sub", since the previous case left a folder or a pipe at the
    // settings path.
    std::filesystem::remove_all(sub);
    WriteSetting("k\\a", "一");
    const std::string written = Content();
    ASSERT_FALSE(written.empty());
    c.spoil();
    // Root reads a mode-0 file anyway, so as root this case runs the child as user and group
    // 65534.
    const bool asOther = c.unprivileged && ::geteuid() == 0;
    if (asOther) {
      // The folders are handed to that user so that only reading the settings file is refused, not
      // creating the temporary file beside it.
      ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(sub.c_str(), 65534, 65534), 0);
    }
    // Bit 0: the old value was seen; bit 1: a value was seen after the write.
    const int status = WaitChild(StartChild([&] {
      // setgid comes first, because after setuid the process can no longer change its group.
      if (asOther && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kCannotDropRights;
      int seen = 0;
      // Bit 0: the file's value was seen before the write.
      if (SettingExists("k\\a") || !ReadSetting("k\\a").empty()) seen |= 1;
      WriteSetting("k\\b", "二");
      // Bit 1: any value seen after the write, which would mean the write replaced the file.
      if (SettingExists("k\\a") || SettingExists("k\\b") || !ReadSetting("k\\b").empty()) seen |= 2;
      return seen;
    }));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // A case that cannot switch users is skipped rather than failed, and named in the skip message
    // at the end.
    if (WEXITSTATUS(status) == kCannotDropRights) {
      skipped += std::string(c.name) + "; ";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(c.kept(written));
    // The failed write left nothing beside it.
    EXPECT_EQ(Files(), std::vector<std::string>{"settings"});
  }
  if (!skipped.empty()) GTEST_SKIP() << "cannot run as another user: " << skipped;
}

// Two forked writers each set 200 values; losing none of the 400 shows that each read, change and
// replace ran under the lock.
TEST_F(SettingsStoreTest, TwoProgramsWritingAtOnceBothLand) {
  constexpr int kEach = 200;
  const auto key = [](int writer, int i) { return "k\\w" + std::to_string(writer) + "-" + std::to_string(i); };
  const auto value = [](int i) { return "值" + std::to_string(i); };
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t writers[2];
  // Each child closes its copy of the write end, because read sees end of file only when no
  // process holds a write end open.
  for (int w = 0; w < 2; ++w) {
    writers[w] = StartChild([&] {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 0) return 1;  // both start when the pipe closes
      for (int i = 0; i < kEach; ++i) WriteSetting(key(w, i), value(i));
      return 0;
    });
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t writer : writers) {
    const int status = WaitChild(writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // One read of the file for all the values.
  const SettingsFileContent content = ParseSettingsFile(Content());
  EXPECT_FALSE(content.damaged);
  int landed = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kEach; ++i) {
      // landed counts each key found with its expected value.
      const SettingsEntry* entry = FindSettingsEntry(content, key(w, i));
      landed += entry != nullptr && entry->value == value(i);
    }
  }
  EXPECT_EQ(landed, 2 * kEach);
  // The last value of writer 1 also reads back through the store itself.
  EXPECT_EQ(ReadSetting(key(1, kEach - 1)), value(kEach - 1));
  EXPECT_EQ(Files(), std::vector<std::string>{"settings"});
}

// A write killed midway leaves the file untouched and a ".new" behind; the next write reuses that
// name and removes ".tmp<pid>" files whose process has ended.
TEST_F(SettingsStoreTest, WriteKilledHalfwayLeavesTheFileWholeAndTheNextWriteCleansUp) {
  WriteSetting("k\\a", "一");
  const std::string written = Content();
  // The writer is killed (SIGXFSZ) when its temporary file grows past the limit.
  const int status = WaitChild(StartChild([&] {
    // The limit is the current file size plus 8 bytes, so writing the 100000-byte value goes past
    // it; the kernel sends SIGXFSZ, whose default action kills the writer.
    const rlimit limit{written.size() + 8, written.size() + 8};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    WriteSetting("k\\big", std::string(100000, 'x'));
    return 0;
  }));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Content(), written);
  ASSERT_EQ(Files().size(), 2u);  // the settings file and what the killed writer left
  // Temporary files of the earlier per-process naming: of a writer that has
  // ended, and of one that still runs (this process).
  const pid_t ended = StartChild([] { return 0; });
  // Once it has been waited for, the ended child's pid names no process, so its ".tmp" file counts
  // as orphaned.
  ASSERT_EQ(WaitChild(ended), 0);
  // This process is alive, so its ".tmp" file must survive.
  const std::string running = "settings.tmp" + std::to_string(::getpid());
  for (const std::string& name : {"settings.tmp" + std::to_string(ended), running}) {
    std::ofstream(folder_ + "/sub/" + name, std::ios::binary) << "# plimsar settings\nk\\c=";
  }
  // Four files: settings, the leftover ".new", and the two ".tmp" files.
  ASSERT_EQ(Files().size(), 4u);
  WriteSetting("k\\b", "二");
  std::vector<std::string> left = Files();
  std::sort(left.begin(), left.end());
  // This write renamed ".new" over the settings file and removed the ended writer's ".tmp".
  EXPECT_EQ(left, (std::vector<std::string>{"settings", running}));
  EXPECT_EQ(ReadSetting("k\\a"), "一");
  EXPECT_EQ(ReadSetting("k\\b"), "二");
  // The killed write's value never reached the settings file.
  EXPECT_FALSE(SettingExists("k\\big"));
}

// 20001 lines go through a write: the whole file is read, the later line for value 7 wins, and the
// rewrite keeps one line per path.
TEST_F(SettingsStoreTest, BigFileReadsWholeAndSurvivesARewrite) {
  constexpr int kEntries = 20000;
  std::string content = "# plimsar settings\n";
  for (int i = 0; i < kEntries; ++i) {
    content += "software\\Zelvio\\value " + std::to_string(i) + "=text " + std::to_string(i) + "\n";
  }
  content += "SOFTWARE\\zelvio\\VALUE 7=later\n";  // a later line for a path replaces its value
  std::filesystem::create_directories(folder_ + "/sub");
  SetContent(content);
  const struct {
    std::string path, value;
  } cases[] = {
      {"software\\Zelvio\\value 0", "text 0"},
      {"software\\Zelvio\\value 7", "later"},
      {"software\\Zelvio\\value 12345", "text 12345"},
      {"software\\Zelvio\\value 19999", "text 19999"},
      {"software\\Zelvio\\value 20000", "new"},  // written below
  };
  EXPECT_FALSE(SettingExists(cases[4].path));
  WriteSetting(cases[4].path, cases[4].value);
  for (const auto& c : cases) EXPECT_EQ(ReadSetting(c.path), c.value) << c.path;
  // One line per path after the header.
  const std::string rewritten = Content();
  // The header, 20000 old paths and the new one make 20002 newlines; the second line for value 7
  // is gone.
  EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), '\n'), kEntries + 2);
}

// PLIMSAR_EARLIER_SETTINGS must name a file written by the earlier store; without it the test
// fails rather than skips.
TEST_F(SettingsStoreTest, EarlierVersionFileIsReadOnceAndRewrittenInUtf8) {
  // Written by the earlier version of this store, in code page 936.
  const char* earlier = std::getenv("PLIMSAR_EARLIER_SETTINGS");
  ASSERT_NE(earlier, nullptr);
  std::filesystem::create_directories(folder_ + "/sub");
  std::filesystem::copy_file(earlier, file_);
  const std::string original = Content();
  // The file must not be valid UTF-8, so the test really covers code page 936 bytes being read as
  // such.
  ASSERT_FALSE(ToUtf16Strict(CodePage::kUtf8, original).has_value());
  const struct {
    std::string path, value;
  } cases[] = {
      {"software\\Zelvio\\第一次运行", "假"},
      {"software\\Zelvio\\图文教程", "开"},
      {"software\\Zelvio\\最后的地址", "http://v.youku.com/v_show/id_XNDU=.html?标题=优酷%20视频"},
      {"software\\Zelvio\\空", ""},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SettingExists(c.path)) << c.path;
    EXPECT_EQ(ReadSetting(c.path), c.value) << c.path;
  }
  EXPECT_EQ(Content(), original);  // reading changes nothing
  WriteSetting("software\\Zelvio\\图文教程", "关");
  const std::string rewritten = Content();
  EXPECT_TRUE(ToUtf16Strict(CodePage::kUtf8, rewritten).has_value()) << rewritten;
  // The untouched line comes back as the UTF-8 form of the same text.
  EXPECT_NE(rewritten.find(FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, "第一次运行=假\n"))), std::string::npos);
  EXPECT_EQ(ReadSetting("software\\Zelvio\\图文教程"), "关");
  for (const auto& c : cases) {
    if (c.value == "开") continue;  // the value rewritten above
    EXPECT_EQ(ReadSetting(c.path), c.value) << c.path;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"settings"});
}

// A stopped writer holds the lock; the next two writes fail within the bound, and once the holder
// ends, the next write lands.
TEST_F(SettingsStoreTest, StoppedWriterHoldingTheLockCostsOnlyTheWrite) {
  WriteSetting("k\\old", "旧");
  // Another writer takes the lock and is stopped while holding it.
  const pid_t holder = StartChild([&] {
    // The holder locks the same ".new" file that the store locks, then stops while holding the
    // lock.
    const int fd = ::open((file_ + ".new").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
    ::raise(SIGSTOP);
    return 0;
  });
  int status = 0;
  // WUNTRACED makes waitpid return when the child stops, so the lock is surely held before the
  // writer starts.
  ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  // The writes give up instead of waiting for it (the guard only turns a hang
  // into a failure); once the writer has ended, the next write of the same
  // process lands.
  int failed[2], freed[2];
  ASSERT_EQ(::pipe(failed), 0);
  ASSERT_EQ(::pipe(freed), 0);
  const pid_t writer = StartChild([&] {
    ::alarm(60);
    // The first write waits up to kLockWait and fails; the second, with the wait already spent,
    // tries once and fails at once.
    WriteSetting("k\\a", "一");
    WriteSetting("k\\b", "二");
    // Bits 1 and 2 mean a failed write still shows a value, 4 that the old value was lost, and 8
    // (below) that k\c did not land; the expected result is 0.
    int seen = (SettingExists("k\\a") ? 1 : 0) | (SettingExists("k\\b") ? 2 : 0) |
               (ReadSetting("k\\old") == "旧" ? 0 : 4);
    char byte = 0;
    // Exit code 64 marks a broken pipe handshake rather than a wrong value.
    if (::write(failed[1], &byte, 1) != 1 || ::read(freed[0], &byte, 1) != 1) return 64;
    WriteSetting("k\\c", "三");
    return seen | (ReadSetting("k\\c") == "三" ? 0 : 8);
  });
  ::close(failed[1]);
  ::close(freed[0]);
  char byte = 0;
  // Waits until both writes have failed before the holder is allowed to go on.
  EXPECT_EQ(::read(failed[0], &byte, 1), 1);
  ::kill(holder, SIGCONT);
  EXPECT_EQ(WaitChild(holder), 0);
  // The holder has ended, and its lock with it; the writer now writes k\c.
  EXPECT_EQ(::write(freed[1], &byte, 1), 1);
  const int result = WaitChild(writer);
  EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0) << result;
  ::close(failed[0]);
  ::close(freed[1]);
  EXPECT_EQ(ReadSetting("k\\c"), "三");
  // k\a was never written, not merely delayed.
  EXPECT_FALSE(SettingExists("k\\a"));
}

#endif

}  // namespace

}  // namespace plimsar
