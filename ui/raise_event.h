// How the real toolkits raise a window's notifications to its handlers.
#ifndef PLIMSAR_UI_RAISE_EVENT_H_
#define PLIMSAR_UI_RAISE_EVENT_H_

#include <functional>
#include <utility>

namespace plimsar {

namespace ui {

// Calls `handler` with `args` when the window still exists and the handler is
// set. It runs from a copy: a handler may replace its window's events (or
// destroy the window) while it runs.
template <typename... Params, typename... Args>
void RaiseEvent(bool windowExists, const std::function<void(Params...)>& handler, Args&&... args) {
  if (!windowExists || !handler) return;
  auto copy = handler;
  copy(std::forward<Args>(args)...);
}

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_RAISE_EVENT_H_
