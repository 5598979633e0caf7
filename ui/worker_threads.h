// Work that runs off the GUI thread, on a thread of its own, and hands its
// result back to the GUI thread through Toolkit::PostToGuiThread. The GUI
// thread never waits for a worker while the program runs; only the owner's
// destruction does (tests, or a program that ends through its destructors).
#ifndef PLIMSAR_UI_WORKER_THREADS_H_
#define PLIMSAR_UI_WORKER_THREADS_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

// The workers of one program, each started for one piece of work.
class WorkerThreads {
 public:
  // Workers whose results go to `toolkit`'s GUI thread.
  explicit WorkerThreads(Toolkit& toolkit) : toolkit_(toolkit) {}
  // Waits for every worker still running; their results are not delivered.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a new thread, then `deliver` with its result on the GUI
  // thread. `work` must not touch anything of the GUI thread; `deliver` runs
  // only while this object exists.
  template <typename Result>
  void Run(std::function<Result()> work, std::function<void(Result&)> deliver) {
    Start([work = std::move(work), deliver = std::move(deliver)]() mutable -> std::function<void()> {
      auto result = std::make_shared<Result>(work());
      return [deliver = std::move(deliver), result] { deliver(*result); };
    });
  }

  // How many workers have not finished yet (GUI thread).
  int Running();

 private:
  // A worker and whether its thread has finished.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  // Starts a thread that runs `work` and posts the GUI-thread step it returns.
  void Start(std::function<std::function<void()>()> work);
  // Joins the workers that have finished.
  void Reap();

  Toolkit& toolkit_;
  // Whether this object still exists, shared with the steps posted to the GUI
  // thread, so a step that arrives after it went is dropped.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::vector<Worker> workers_;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_WORKER_THREADS_H_
