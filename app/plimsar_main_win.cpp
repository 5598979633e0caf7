// The Windows program's entry: the command line and the session first (a later
// start hands its address over and ends), then the Win32 toolkit and the
// program of this build (plimsar.exe, or plimsar_test.exe whose addresses
// point at a fixture server).
#include <windows.h>

#include <utility>

#include "app/command_line.h"
#include "app/program_entry.h"
#include "ui/toolkit_win.h"

using namespace plimsar;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef PLIMSAR_TEST_CONFIG
  constexpr ProgramBuild kBuild = ProgramBuild::kFixture;
#else
  constexpr ProgramBuild kBuild = ProgramBuild::kShipped;
#endif
  EntryStart start = StartEntry(kBuild, ProcessArguments(0, nullptr));
  if (!start.run) return start.exitCode;
  ui::WinToolkit toolkit(instance);
  RunProgramOfBuild(toolkit, kBuild, std::move(start));
}
