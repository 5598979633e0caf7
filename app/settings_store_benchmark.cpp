// Speed of the settings file: reading one value from files of growing size.
// The time per read should grow in step with the number of entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings_store.h"

namespace plimsar {

namespace {

// A settings file of `entries` values under one key, as the program writes it.
std::string MakeSettingsFile(long entries) {
  std::string pattern = (std::filesystem::temp_directory_path() / "plimsar-settings-bench-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return std::string();
  ::close(fd);
  std::string content = "# plimsar settings\n";
  for (long i = 0; i < entries; ++i) {
    content += "software\\Zelvio\\value " + std::to_string(i) + "=text of value " + std::to_string(i) + "\n";
  }
  std::ofstream(pattern, std::ios::binary) << content;
  return pattern;
}

void BM_ReadSetting(benchmark::State& state) {
  const long entries = static_cast<long>(state.range(0));
  const std::string file = MakeSettingsFile(entries);
  if (file.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  ::setenv("PLIMSAR_SETTINGS_FILE", file.c_str(), 1);
  const std::string path = "software\\Zelvio\\value " + std::to_string(entries - 1);
  const std::string expected = "text of value " + std::to_string(entries - 1);
  for (auto _ : state) {
    const Text value = ReadSetting(path);
    if (value != expected) state.SkipWithError("wrong value read");
    benchmark::DoNotOptimize(value);
  }
  state.SetComplexityN(entries);
  ::unsetenv("PLIMSAR_SETTINGS_FILE");
  std::remove(file.c_str());
}
BENCHMARK(BM_ReadSetting)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

}  // namespace plimsar
