// The running program's state, in one object: the toolkit its windows are made
// with, the configuration, MainWindow and TutorialWindow, CounterRegex, the
// hotkey registrations and the rules files. Start-up owns it (tests make a fresh one each) and every
// handler receives it.
#ifndef PLIMSAR_APP_PROGRAM_H_
#define PLIMSAR_APP_PROGRAM_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "app/config.h"
#include "regex/regex_object.h"
#include "resolve/mini_play.h"
#include "resolve/rule_set.h"
#include "text/text.h"
#include "ui/toolkit.h"
#include "ui/worker_threads.h"

namespace plimsar {

// The settings key every value of the program lives under.
inline constexpr std::string_view SettingsKey = "software\\Zelvio";

// The characters of a settings path under SettingsKey.
template <std::size_t N>
struct SettingsPathText {
  char chars[N] = {};
  constexpr operator std::string_view() const { return {chars, N}; }
};

// SettingsKey, a backslash and `valueName`, joined at compile time.
template <std::size_t N>
consteval SettingsPathText<SettingsKey.size() + N> SettingsPath(const char (&valueName)[N]) {
  SettingsPathText<SettingsKey.size() + N> path;
  std::size_t at = 0;
  for (char c : SettingsKey) path.chars[at++] = c;
  path.chars[at++] = '\\';
  for (std::size_t i = 0; i + 1 < N; ++i) path.chars[at++] = valueName[i];
  return path;
}

inline constexpr auto kFirstRunFlagPath = SettingsPath("第一次运行");
inline constexpr auto kTutorialFlagPath = SettingsPath("图文教程");
// Exists once the share page has been visited (its content is never read).
inline constexpr std::string_view FirstRunFlag = kFirstRunFlagPath;
// "关" once the tutorial has been shown in this run; "开" after MainWindow closed.
inline constexpr std::string_view TutorialFlag = kTutorialFlagPath;

inline constexpr auto kWindowPositionPath = SettingsPath("窗口位置");
inline constexpr auto kWindowSizePath = SettingsPath("窗口大小");
// MainWindow's outer top-left when it last closed, as "left,top" in decimal.
inline constexpr std::string_view WindowPositionValue = kWindowPositionPath;
// MainWindow's outer size when it last closed, as "width,height" in decimal.
inline constexpr std::string_view WindowSizeValue = kWindowSizePath;

// The run's system-wide hotkey registrations: how many were made and where
// their presses are delivered (one target for the whole run, replaced by each
// registration).
struct HotkeyRegistrations {
  int count = 0;
  ui::Window* notifyWindow = nullptr;
  Text notifyControl;
  bool intercepting = false;  // the owner's intercept is installed
};

// What MainWindow's mini-play button (and Enter in its address box), its first
// activation and the hidden browser's document-ready notification run. An empty
// one does nothing.
struct MainWindowHandlers {
  std::function<void()> miniPlay;
  std::function<void()> firstActivation;
  std::function<void()> counterPageReady;
};

// Mini play's page work: the page address typed becomes the player to show
// (address and referer), or an empty outcome when no site rule recognises the
// page. It runs off the GUI thread, so it must not touch windows or settings.
using MiniPlayPageWork = std::function<PlayOutcome(const Text& pageAddress)>;

// The mini play whose page work is running, if any. Each start takes the next
// generation; a result is used only while its generation is the pending one.
struct MiniPlayState {
  unsigned generation = 0;
  bool pending = false;
};

// Addresses from outside MainWindow (outside_addresses.h): the latest one that
// waits until MainWindow can take it.
struct OutsideAddresses {
  bool startupDone = false;  // MainWindow's first activation has been handled
  bool playing = false;      // the mini-play handler runs (maybe in a nested loop)
  bool waiting = false;      // `address` is still to play
  Text address;
};

// One run of the program.
struct Program {
  // A program before start-up: no window, no CounterRegex, no hotkeys, and the
  // program's own handlers (OwnHandlers).
  explicit Program(ui::Toolkit& toolkit, ProgramConfig config = DefaultProgramConfig());
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ui::Toolkit& toolkit;
  ProgramConfig config;

  // The main window once loaded; nullptr before. The object outlives the window
  // (see ui::Window), so check Exists() where it matters.
  ui::Window* MainWindow = nullptr;
  // The tutorial window while it is loaded; nullptr before the first load.
  ui::Window* TutorialWindow = nullptr;
  // The usage counter's regular-expression object: created by start-up before
  // any window, released by the exit step; empty outside that span.
  std::unique_ptr<RegexObject> CounterRegex;
  // The update check's own regular-expression object: made when the first
  // activation's handling starts, released when it ends (after ShowUsageCount).
  std::unique_ptr<RegexObject> UpdateRegex;
  // Ids of the F11 (search bar) and F10 (title bar) hotkey registrations; 0 for
  // a registration that failed or was not made.
  int SearchBarHotkeyId = 0;
  int TitleBarHotkeyId = 0;

  HotkeyRegistrations hotkeys;
  // Whether the exit step (the release of CounterRegex) is still to run.
  bool exitStepPending = false;
  // MainWindow's handlers; tests may replace them before MainWindow loads.
  MainWindowHandlers handlers;
  // The rules files mini play reads (the user's and the shipped one); tests
  // may point them elsewhere.
  RuleFiles ruleFiles = RuleFiles::OfThisProgram();
  // Mini play's page work; empty for the program's own (a fetch, then the rules
  // of ruleFiles' snapshot). Tests may set their own.
  MiniPlayPageWork miniPlayPageWork;
  MiniPlayState miniPlay;
  // The workers of the fetches and page work. Last, so that it goes first and
  // waits for its threads while everything they could reach still exists.
  ui::WorkerThreads workers{toolkit};
  // Addresses from the command line, later starts and drops.
  OutsideAddresses outside;
};

// The handlers the program runs for `program`: MiniPlay, the first-activation
// handling (CheckForUpdate, then ShowUsageCount) and OnCounterPageReady.
MainWindowHandlers OwnHandlers(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_PROGRAM_H_
