// The settings store on a small file of this user (format: settings_file.h).
//
// A write rewrites the whole file through a temporary file beside it, "<file>.new",
// which is synced and renamed over it, so a crash never leaves half a file. The
// temporary file is also the writers' lock: a writer holds an exclusive flock on
// it from before reading the file until after the rename, so two programs that
// write at once both land. Its name is fixed, so what an interrupted writer left
// there is simply overwritten by the next write; what killed writers of the
// earlier per-process names left is removed by it. The wait for the lock is
// bounded (kLockWait): a writer that holds it longer (stopped, or hung on a
// slow disk) makes the write fail as any failed write does, and the later
// writes of this process then only try the lock until one gets it, so a run
// never waits longer than the bound in all.
//
// A file that exists but cannot be read (no permission, a read error, not a
// regular file) reads as holding no values and is never replaced: the write
// fails. A file with lines that do not parse keeps every readable value, and is
// copied beside the new one (".damaged") before the first rewrite, so nothing
// readable is lost.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/settings_file.h"
#include "app/settings_store.h"

namespace plimsar {

namespace {

enum class FileState { kRead, kMissing, kUnreadable };

// The longest a write waits for another writer's lock.
constexpr std::chrono::milliseconds kLockWait(2000);
// How often a waiting write tries the lock again.
constexpr std::chrono::milliseconds kLockRetry(10);

// Set when a write gave up waiting; cleared when one gets the lock. While it
// is set, writes try the lock once and do not wait.
std::atomic<bool> lockWaitSpent{false};

// Reads the whole settings file. Opening does not wait, so that a named pipe
// in its place cannot hang the program.
FileState ReadWholeFile(const std::string& file, std::string* content) {
  content->clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kUnreadable;
  struct stat info;
  FileState state = FileState::kRead;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    state = FileState::kUnreadable;
  } else {
    content->reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        state = FileState::kUnreadable;
        break;
      }
      content->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return state;
}

// The values of the settings file; none when it is missing or unreadable.
SettingsFileContent Load(const std::string& file) {
  std::string bytes;
  if (ReadWholeFile(file, &bytes) != FileState::kRead) return SettingsFileContent();
  return ParseSettingsFile(bytes);
}

void MakeParentDirectories(const std::string& file) {
  for (std::size_t i = 1; i < file.size(); ++i) {
    if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0700);
  }
}

bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

enum class LockResult { kLocked, kBusy, kNoLocks };

// Takes the exclusive lock on `fd`, waiting until `deadline` at most.
LockResult LockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kLocked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockResult::kNoLocks;
    if (std::chrono::steady_clock::now() >= deadline) return LockResult::kBusy;
    std::this_thread::sleep_for(kLockRetry);
  }
}

// The temporary file `name`, opened and locked for this writer alone; -1 when
// it cannot be, or when another writer holds the lock past the bound. The lock
// is taken on what the name refers to once it is granted: a writer that held
// it before may have renamed that file away meanwhile.
int LockTemporaryFile(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + (lockWaitSpent ? std::chrono::milliseconds(0) : kLockWait);
  for (;;) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const LockResult result = LockUntil(fd, deadline);
    if (result == LockResult::kBusy) {
      lockWaitSpent = true;
      ::close(fd);
      return -1;
    }
    // A file system without locks still takes the write, unguarded.
    if (result == LockResult::kNoLocks) return fd;
    lockWaitSpent = false;
    struct stat locked, named;
    if (::fstat(fd, &locked) == 0 && ::stat(name.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
}

// Removes what writers of the earlier naming, "<file>.tmp<pid>", left when they
// were killed; a file whose writer still runs stays.
void RemoveOrphanedTemporaryFiles(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, std::max<std::size_t>(slash, 1));
  const std::string prefix = file.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    int pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(listing), e->d_name, 0);
  }
  ::closedir(listing);
}

void SaveDamagedCopy(const std::string& file, std::string_view bytes) {
  const std::string damaged = file + ".damaged";
  FILE* f = std::fopen(damaged.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Read, change and replace, under the writers' lock. False when nothing was
// changed.
bool Update(const std::string& file, std::string_view path, std::string_view value) {
  MakeParentDirectories(file);
  const std::string temporary = file + ".new";
  const int fd = LockTemporaryFile(temporary);
  if (fd < 0) return false;
  RemoveOrphanedTemporaryFiles(file);
  std::string bytes;
  bool done = false;
  const FileState state = ReadWholeFile(file, &bytes);
  if (state != FileState::kUnreadable) {
    SettingsFileContent content = ParseSettingsFile(bytes);
    if (content.damaged) SaveDamagedCopy(file, bytes);
    SetSettingsEntry(&content, path, value);
    done = ::ftruncate(fd, 0) == 0 && WriteAll(fd, FormatSettingsFile(content)) && ::fsync(fd) == 0 &&
           std::rename(temporary.c_str(), file.c_str()) == 0;
  }
  // Still ours while the lock is held: nothing of a failed write stays behind.
  if (!done) ::unlink(temporary.c_str());
  ::close(fd);
  return done;
}

}  // namespace

std::string SettingsFilePath() {
  if (const char* file = std::getenv("PLIMSAR_SETTINGS_FILE"); file != nullptr && *file != '\0') return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
    return std::string(config) + "/plimsar/settings";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/plimsar/settings";
}

bool SettingExists(std::string_view path) { return FindSettingsEntry(Load(SettingsFilePath()), path) != nullptr; }

Text ReadSetting(std::string_view path) {
  const SettingsFileContent content = Load(SettingsFilePath());
  const SettingsEntry* e = FindSettingsEntry(content, path);
  return e != nullptr ? e->value : Text();
}

void WriteSetting(std::string_view path, std::string_view value) { Update(SettingsFilePath(), path, value); }

}  // namespace plimsar
