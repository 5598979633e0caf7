#include "ui/worker_threads.h"

#include <algorithm>

namespace plimsar {

namespace ui {

WorkerThreads::~WorkerThreads() {
  alive_->store(false);
  for (Worker& w : workers_) {
    if (w.thread.joinable()) w.thread.join();
  }
}

void WorkerThreads::Start(std::function<std::function<void()>()> work) {
  Reap();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  Toolkit* toolkit = &toolkit_;
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  std::thread thread([work = std::move(work), finished, toolkit, alive]() mutable {
    std::function<void()> step = work();
    // The owner waits for this thread before it (and the toolkit) can go, so
    // the toolkit is still there; the step checks again when it runs.
    if (alive->load()) {
      toolkit->PostToGuiThread([step = std::move(step), alive] {
        if (alive->load()) step();
      });
    }
    finished->store(true);
  });
  workers_.push_back({std::move(thread), std::move(finished)});
}

void WorkerThreads::Reap() {
  auto done = std::remove_if(workers_.begin(), workers_.end(), [](Worker& w) {
    if (!w.finished->load()) return false;
    w.thread.join();
    return true;
  });
  workers_.erase(done, workers_.end());
}

int WorkerThreads::Running() {
  Reap();
  return static_cast<int>(workers_.size());
}

}  // namespace ui

}  // namespace plimsar
