// The program's entry sequence and its two ways of ending.
//
// Mini play and the notices live in resolve/ and notices/, which build on app/;
// so RunProgram receives them as hooks. The one place that fills the hooks in
// for the real program is ProgramHooksOfThisBuild() in app/plimsar_main_win.cpp
// (plimsar.exe and plimsar_test.exe share it).
#ifndef PLIMSAR_APP_STARTUP_H_
#define PLIMSAR_APP_STARTUP_H_

#include <functional>

#include "ui/toolkit.h"

// The handlers of MainWindow that belong to other folders. An empty hook does
// nothing.
struct ProgramHooks {
  // The mini-play button 超级按钮1 and Enter in 编辑框1: MiniPlay.
  std::function<void()> miniPlay;
  // MainWindow's first activation: CheckForUpdate then ShowUsageCount, the update
  // check's own RegexObject living across both.
  std::function<void()> firstActivation;
  // Document ready in the hidden browser 超文本浏览框2: OnCounterPageReady.
  std::function<void()> counterPageReady;
};

// Start-up, message loop and shutdown: initialises OLE, creates CounterRegex,
// registers the exit step, loads MainWindow, switches quit-on-last-window on,
// runs the loop while a window exists, then shuts down and ends the process with
// exit code 0 through toolkit.ExitProcess. Never returns.
[[noreturn]] void RunProgram(ui::Toolkit& toolkit, ProgramHooks hooks);

// Runs the exit step (once per process) and uninitialises OLE, then ends the
// process at once with `exitCode`. Never returns.
[[noreturn]] void EndProgram(int exitCode);

// Loads MainWindow with its handlers and `hooks` on ProgramToolkit() and sets
// MainWindow. RunProgram uses it; tests of the handlers may too.
ui::Window* LoadMainWindow(ProgramHooks hooks);

#endif  // PLIMSAR_APP_STARTUP_H_
