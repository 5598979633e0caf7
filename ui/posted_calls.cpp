/*
 * Implements the queue with one mutex guarding the deque and the closed flag, plus a condition
 * variable that wakes waiters on each push and on close.
 */
#include "ui/posted_calls.h"

#include <utility>

namespace plimsar {

namespace ui {

bool PostedCalls::Push(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  const bool wasEmpty = calls_.empty();
  calls_.push_back(std::move(call));
  arrived_.notify_all();
  // Only a push into an empty queue asks for a wake-up, because later pushes are covered by the
  // one still pending.
  return wasEmpty;
}

int PostedCalls::RunQueued() {
  std::deque<std::function<void()>> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the whole batch at once, so calls posted while it runs wait for the next round.
    now.swap(calls_);
  }
  // Run outside the lock: a call may post again or run a nested loop.
  int ran = 0;
  for (auto& call : now) {
    if (call) call();
    ++ran;
  }
  return ran;
}

bool PostedCalls::HasQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !calls_.empty();
}

bool PostedCalls::WaitForCall(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also ends the wait on close; the final check then answers false, since closing
  // emptied the queue.
  return arrived_.wait_for(lock, limit, [this] { return !calls_.empty() || closed_; }) && !calls_.empty();
}

void PostedCalls::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // The dropped calls are destroyed at function end, after the lock is released, so their
    // destructors never run under the mutex.
    dropped.swap(calls_);
  }
  arrived_.notify_all();
}

}  // namespace ui

}  // namespace plimsar
