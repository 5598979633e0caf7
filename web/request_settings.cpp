#include "web/request_settings.h"

#include <algorithm>
#include <atomic>

namespace plimsar {

namespace {

std::atomic<long long> deadlineInForce{kRequestDeadline.count()};

}  // namespace

std::chrono::milliseconds RequestDeadline() { return std::chrono::milliseconds(deadlineInForce.load()); }

void SetRequestDeadline(std::chrono::milliseconds deadline) {
  deadlineInForce = deadline.count() > 0 ? deadline.count() : kRequestDeadline.count();
}

RequestClock::RequestClock() : end_(std::chrono::steady_clock::now() + RequestDeadline()) {}

std::chrono::milliseconds RequestClock::Remaining() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

std::chrono::milliseconds RequestClock::Within(std::chrono::milliseconds limit) const {
  return std::max(std::min(limit, Remaining()), std::chrono::milliseconds(1));
}

std::size_t GrownBodyCapacity(std::size_t capacity, std::size_t needed, std::size_t slack) {
  if (needed <= capacity) return capacity;
  const std::size_t limit = kMaxResponseBody + slack;
  // Doubling past half the limit jumps to the limit at once, from a buffer of
  // at most half of it: std::string's own growth would turn a smaller step
  // from a bigger buffer into a doubling anyway.
  std::size_t next = 2 * capacity;
  if (next > limit / 2) next = limit;
  return std::max(needed, next);
}

}  // namespace plimsar
