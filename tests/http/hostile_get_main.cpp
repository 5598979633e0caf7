// One request of the program against an address, for the measuring script
// scripts/measure_hostile.py: `hostile_get webget|read|online <address>` makes
// a WebGet, a ReadUrlBytes or the connectivity probe's open and prints
// "bytes=<n>" (or "online=<0|1>"). The script times it from outside.
#include <cstdio>
#include <string>

#include "web/connectivity.h"
#include "web/url_read.h"
#include "web/web_request.h"

using namespace plimsar;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hostile_get webget|read|online <address>\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::string address = argv[2];
  if (kind == "webget") {
    std::printf("bytes=%zu\n", WebGet(address).size());
  } else if (kind == "read") {
    std::printf("bytes=%zu\n", ReadUrlBytes(address).size());
  } else if (kind == "online") {
    std::printf("online=%d\n", CanOpenAddress(address) ? 1 : 0);
  } else {
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
