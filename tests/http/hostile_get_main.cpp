// One request of the program against an address, for the measuring script
// scripts/measure_hostile.py: `hostile_get webget|read|online <address>` makes
// a WebGet, a ReadUrlBytes or the connectivity probe's open and prints
// "bytes=<n>" (or "online=<0|1>") and the process's peak resident memory,
// " peak_mb=<n>". The script times it from outside.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "web/connectivity.h"
#include "web/url_read.h"
#include "web/web_request.h"

using namespace plimsar;

namespace {

// The peak resident memory of this process so far, in MiB (under Wine the
// Linux process's own high-water mark).
double PeakMebibytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hostile_get webget|read|online <address>\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::string address = argv[2];
  if (kind == "webget") {
    std::printf("bytes=%zu", WebGet(address).size());
  } else if (kind == "read") {
    std::printf("bytes=%zu", ReadUrlBytes(address).size());
  } else if (kind == "online") {
    std::printf("online=%d", CanOpenAddress(address) ? 1 : 0);
  } else {
    return 2;
  }
  std::printf(" peak_mb=%.0f\n", PeakMebibytes());
  std::fflush(stdout);
  return 0;
}
