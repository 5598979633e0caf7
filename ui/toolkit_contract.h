// The toolkit contract: one GoogleTest suite (toolkit_contract_test.cpp) that
// every implementation of ui/toolkit.h passes, so that the in-memory toolkit the
// app/ tests run on behaves like the real ones.
//
// How a toolkit joins: write a ToolkitDriver for it in
// ui/<toolkit>_contract_test.cpp (make the toolkit, pump its events, act as a
// person does: pointer, keyboard, close box; read what a person sees: outer
// rectangle, active window, keyboard focus), then instantiate the suite there:
//
//   INSTANTIATE_TEST_SUITE_P(Gtk, ToolkitContract, ::testing::Values(&MakeGtkDriver));
//
// and add one test target in ui/CMakeLists.txt with both files:
//
//   plimsar_add_test(ui_gtk_toolkit_contract_test
//                    SOURCES gtk_toolkit_contract_test.cpp toolkit_contract_test.cpp LIBS plimsar_ui)
//
// Drivers act through the toolkit's real input where it has one (system input
// events, the window manager's close request), never by calling the window's
// handlers directly.
#ifndef PLIMSAR_UI_TOOLKIT_CONTRACT_H_
#define PLIMSAR_UI_TOOLKIT_CONTRACT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

// A window's outer rectangle in screen pixels.
struct OuterRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const OuterRect&) const = default;
};

// Virtual-key codes of the keys the contract presses (Windows numbering, which
// every driver maps to its own keyboard).
inline constexpr unsigned kKeyEnter = 13;
inline constexpr unsigned kKeyEscape = 27;
inline constexpr unsigned kKeyF9 = 120;
inline constexpr unsigned kKeyF10 = 121;
inline constexpr unsigned kKeyF11 = 122;

// How long a guarded loop may run before the event it waits for counts as
// missed: far beyond what a slow machine needs.
inline constexpr int kLoopBoundSeconds = 30;

// One toolkit under test and a person in front of it.
class ToolkitDriver {
 public:
  virtual ~ToolkitDriver() = default;

  // The toolkit, made by the driver; it lives as long as the driver.
  virtual Toolkit& Kit() = 0;
  // The screen's size in pixels.
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;

  // Handles the toolkit's pending events, user actions queued with Later
  // included, until `done` holds; false when it still does not once there is
  // nothing left to handle (or after a bound that keeps a broken toolkit from
  // hanging the suite).
  virtual bool PumpUntil(const std::function<bool()>& done) = 0;
  // Queues a user action; the loop that runs next (the main loop or a nested
  // one: a dialog's) carries it out.
  virtual void Later(std::function<void()> action) = 0;

  // A left click on the control of a shown window.
  virtual void Click(Window& window, std::string_view control) = 0;
  // A key pressed and released on the keyboard, no modifiers: it goes where the
  // system sends it (a system-wide hotkey, else the window with the keyboard).
  virtual void PressKey(unsigned virtualKey) = 0;
  // The window's close box (or the window manager's close request).
  virtual void Close(Window& window) = 0;
  // The window manager resizes the window, as a person does with its sizing
  // frame, so that its outer rectangle is `width` x `height` with the top-left
  // where it is; the program's toolkit is not asked.
  virtual void ResizeFromOutside(Window& window, int width, int height) = 0;
  // The window's maximize button (or the window manager's maximize request).
  virtual void Maximize(Window& window) = 0;
  // Arranges for the next message box: once it is open, `whileOpen` runs (may
  // be empty), then the user presses the button that answers `answer`.
  virtual void AnswerNextMessageBox(int answer, std::function<void()> whileOpen = {}) = 0;

  // Guards the loop the test runs next (the main loop, a dialog's or a message
  // box's) against a missed event: when it still runs after kLoopBoundSeconds,
  // records a failure naming `awaited`, closes any open message box and runs
  // `end`, which ends the loop the way the missed event would have. The bound
  // keeps the suite from hanging; it measures nothing. Unguard disarms it.
  virtual void Guard(std::string awaited, std::function<void()> end) = 0;
  virtual void Unguard() = 0;

  // What the person sees.
  virtual OuterRect Outer(Window& window) = 0;
  // The size the control is drawn at now (left and top 0).
  virtual OuterRect ControlSeen(Window& window, std::string_view control) = 0;
  // Whether the window is the program's active window (the one typing goes to).
  virtual bool IsActive(Window& window) = 0;
  // The name of the window's control that has the keyboard focus; empty when
  // none has.
  virtual Text FocusedControl(Window& window) = 0;
};

// Makes a fresh driver (and toolkit) for each test.
using ToolkitDriverFactory = std::unique_ptr<ToolkitDriver> (*)();

// The suite; the tests are in toolkit_contract_test.cpp.
class ToolkitContract : public ::testing::TestWithParam<ToolkitDriverFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;

  ToolkitDriver& Driver() { return *driver_; }
  Toolkit& Kit() { return driver_->Kit(); }

 private:
  std::unique_ptr<ToolkitDriver> driver_;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_TOOLKIT_CONTRACT_H_
