// WebGet of large bodies from a loopback server, next to the curl program
// fetching the same address in the same run.
//   bash scripts/build.sh bench && build/bench/web/web_request_benchmark
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "tests/http/fixture_server.h"
#include "web/web_request.h"

extern char** environ;

namespace plimsar {

namespace {

std::string PathOf(std::int64_t megabytes) {
  std::string path = "/";
  path += std::to_string(megabytes);
  return path;
}

constexpr std::size_t kBlock = 64 * 1024;

// One server for the whole run. Bodies are sent block by block, so the server
// itself holds only one block and the process's peak memory is the client's.
fixture::Server& Server() {
  static fixture::Server* server = [] {
    auto* s = new fixture::Server;
    if (!s->Start()) std::abort();
    for (std::size_t megabytes : {1, 50}) {
      std::size_t size = megabytes << 20;
      fixture::Reply reply;
      reply.head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
      reply.body = std::string(kBlock, 'b');
      reply.endless = true;
      reply.endlessLimit = reply.head.size() + size;
      s->On(PathOf(static_cast<std::int64_t>(megabytes)), reply);
    }
    return s;
  }();
  return *server;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The peak before any request: growth past it is the requests' doing (the
// smaller body runs first, so the larger one's figure is its own).
const long baselinePeak = PeakKilobytes();

void BM_WebGet(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string address = Server().Url(PathOf(state.range(0)));
  for (auto _ : state) {
    Text body = WebGet(address);
    if (body.size() != size) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  // Growth of the process's peak resident memory, in body sizes.
  state.counters["peak_growth_x_body"] = static_cast<double>(PeakKilobytes() - baselinePeak) * 1024.0 / size;
}

void BM_CurlProgram(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string address = Server().Url(PathOf(state.range(0)));
  for (auto _ : state) {
    const char* argv[] = {"curl", "-s", "-o", "/dev/null", address.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("curl not found");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(BM_WebGet)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlProgram)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace plimsar
