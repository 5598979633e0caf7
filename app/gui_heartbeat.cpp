/*
 * Runs the watch on a detached thread that loops forever. Each pass clears the shared Beat flag,
 * posts a task that sets it, waits for that task to run, and logs any wait of kReportedWait or
 * more.
 */
#include "app/gui_heartbeat.h"

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace plimsar {

namespace {

// Whether the beat last posted has run.
struct Beat {
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
};

long long UnixMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void StartGuiHeartbeat(ui::Toolkit& toolkit, const std::string& reportPath) {
  std::thread([&toolkit, reportPath] {
    std::ofstream report(reportPath, std::ios::trunc);
    // Each posted task holds its own copy of the pointer, so the Beat lives as long as any queued
    // task.
    auto beat = std::make_shared<Beat>();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(beat->mutex);
        // The flag is cleared under the lock before posting, so the wait below ends only for this
        // pass's task.
        beat->done = false;
      }
      const auto posted = std::chrono::steady_clock::now();
      toolkit.PostToGuiThread([beat] {
        std::lock_guard<std::mutex> lock(beat->mutex);
        beat->done = true;
        beat->ran.notify_all();
      });
      {
        std::unique_lock<std::mutex> lock(beat->mutex);
        beat->ran.wait(lock, [&] { return beat->done; });
      }
      const auto waited = std::chrono::steady_clock::now() - posted;
      // E.g. a beat that ran 12 ms after posting is written as "<epoch ms> 12"; one that ran after
      // 4 ms is not written.
      if (waited >= kReportedWait) {
        report << UnixMilliseconds() << ' '
               << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << '\n'
               << std::flush;
      }
      std::this_thread::sleep_for(kBeatInterval);
    }
  }).detach();
}

}  // namespace plimsar
