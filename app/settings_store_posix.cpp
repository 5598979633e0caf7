// The settings store on a small file of this user.
//
// One value per line: "<path>=<value>", both escaped (%XX for '%', '=', and
// control bytes), the key path and value name compared without regard to the
// case of A-Z as the registry does. A write rewrites the whole file through a
// temporary file renamed over it, so a crash never leaves half a file; lines
// that do not parse are skipped on reading and the damaged file is kept beside
// the new one (".damaged") before the first rewrite, so nothing readable is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_store.h"

namespace {

constexpr std::string_view kHeader = "# plimsar settings";

struct Entry {
  Text path;
  Text value;
};

struct SettingsFile {
  std::vector<Entry> entries;
  bool damaged = false;  // some line did not parse
};

Text Escape(std::string_view bytes) {
  static const char* kHex = "0123456789ABCDEF";
  Text out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F || b == '%' || b == '=') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view in, Text* out) {
  out->clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      if (static_cast<unsigned char>(in[i]) < 0x20) return false;
      *out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Paths compare as the registry compares names: A-Z and a-z alike.
Text PathKey(std::string_view path) {
  SettingPath split = SplitSettingPath(path);
  return LowerCase(split.key) + "\\" + LowerCase(split.name);
}

bool ReadWholeFile(const std::string& file, std::string* content) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

SettingsFile Load(const std::string& file) {
  SettingsFile settings;
  std::string content;
  if (!ReadWholeFile(file, &content)) return settings;
  std::size_t start = 0;
  bool first = true;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    // A last line without its newline is a cut-off write of some other tool.
    const bool complete = end != std::string::npos;
    std::string_view line(content.data() + start, (complete ? end : content.size()) - start);
    start = complete ? end + 1 : content.size();
    if (first) {
      first = false;
      if (line == kHeader) continue;
    }
    std::size_t eq = line.find('=');
    Entry entry;
    if (!complete || eq == std::string_view::npos || !Unescape(line.substr(0, eq), &entry.path) ||
        !Unescape(line.substr(eq + 1), &entry.value)) {
      if (!line.empty()) settings.damaged = true;
      continue;
    }
    const Text key = PathKey(entry.path);
    bool replaced = false;
    for (Entry& e : settings.entries) {
      if (PathKey(e.path) == key) {
        e = entry;
        replaced = true;
      }
    }
    if (!replaced) settings.entries.push_back(std::move(entry));
  }
  return settings;
}

void MakeParentDirectories(const std::string& file) {
  for (std::size_t i = 1; i < file.size(); ++i) {
    if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0700);
  }
}

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Save(const std::string& file, const SettingsFile& settings) {
  std::string data(kHeader);
  data += '\n';
  for (const Entry& e : settings.entries) data += Escape(e.path) + "=" + Escape(e.value) + "\n";
  MakeParentDirectories(file);
  const std::string temporary = file + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

const Entry* FindEntry(const SettingsFile& settings, std::string_view path) {
  const Text key = PathKey(path);
  for (const Entry& e : settings.entries) {
    if (PathKey(e.path) == key) return &e;
  }
  return nullptr;
}

}  // namespace

std::string SettingsFilePath() {
  if (const char* file = std::getenv("PLIMSAR_SETTINGS_FILE"); file != nullptr && *file != '\0') return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
    return std::string(config) + "/plimsar/settings";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/plimsar/settings";
}

bool SettingExists(std::string_view path) { return FindEntry(Load(SettingsFilePath()), path) != nullptr; }

Text ReadSetting(std::string_view path) {
  const SettingsFile settings = Load(SettingsFilePath());
  const Entry* e = FindEntry(settings, path);
  return e != nullptr ? e->value : Text();
}

void WriteSetting(std::string_view path, std::string_view value) {
  const std::string file = SettingsFilePath();
  SettingsFile settings = Load(file);
  if (settings.damaged) {
    std::string original;
    if (ReadWholeFile(file, &original)) {
      const std::string damaged = file + ".damaged";
      FILE* f = std::fopen(damaged.c_str(), "wb");
      if (f != nullptr) {
        std::fwrite(original.data(), 1, original.size(), f);
        std::fclose(f);
      }
    }
  }
  const Text cut(value.substr(0, static_cast<std::size_t>(TextLength(value))));
  bool found = false;
  const Text key = PathKey(path);
  for (Entry& e : settings.entries) {
    if (PathKey(e.path) == key) {
      e.value = cut;
      found = true;
    }
  }
  if (!found) settings.entries.push_back({Text(path.substr(0, static_cast<std::size_t>(TextLength(path)))), cut});
  Save(file, settings);
}
