// The calls other threads post to the GUI thread (Toolkit::PostToGuiThread),
// kept in order until the GUI thread runs them. Every toolkit keeps one and
// wakes its loop its own way when the first call arrives.
#ifndef PLIMSAR_UI_POSTED_CALLS_H_
#define PLIMSAR_UI_POSTED_CALLS_H_

#include <condition_variable>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace plimsar {

namespace ui {

// A queue of calls, filled from any thread and emptied on the GUI thread.
class PostedCalls {
 public:
  PostedCalls() = default;
  PostedCalls(const PostedCalls&) = delete;
  PostedCalls& operator=(const PostedCalls&) = delete;

  // Queues `call`; true when the queue was empty, so the GUI thread needs a
  // wake-up. A closed queue drops the call and answers false.
  bool Push(std::function<void()> call);

  // Runs the calls queued now, in order, on the calling (GUI) thread; calls
  // they post in turn wait for the next round. Returns how many ran.
  int RunQueued();

  // Whether a call is waiting.
  bool HasQueued();

  // Waits until a call is queued or `limit` has passed; whether one is.
  bool WaitForCall(std::chrono::milliseconds limit);

  // Drops every waiting call and refuses later ones (the toolkit is going).
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> calls_;
  bool closed_ = false;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_POSTED_CALLS_H_
