// The program's entry sequence and its two ways of ending.
#ifndef PLIMSAR_APP_STARTUP_H_
#define PLIMSAR_APP_STARTUP_H_

#include "app/program.h"
#include "ui/toolkit.h"

namespace plimsar {

// Start-up, message loop and shutdown of `program`: initialises OLE, creates
// CounterRegex, registers the exit step, loads MainWindow, switches
// quit-on-last-window on, runs the loop while a window exists, then shuts down
// and ends the process with exit code 0 through the toolkit's ExitProcess.
// Never returns.
[[noreturn]] void RunProgram(Program& program);

// Runs the exit step (once per run) and uninitialises OLE, then ends the process
// at once with `exitCode`. Never returns.
[[noreturn]] void EndProgram(Program& program, int exitCode);

// Loads MainWindow with its handlers and `program.handlers` and sets
// program.MainWindow. RunProgram uses it; tests of the handlers may too.
ui::Window* LoadMainWindow(Program& program);

}  // namespace plimsar

#endif  // PLIMSAR_APP_STARTUP_H_
