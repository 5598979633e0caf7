// The Windows program's entry: the Win32 toolkit, then the program of this build
// (plimsar.exe, or plimsar_test.exe whose addresses point at a fixture server).
#include <windows.h>

#include "app/program_entry.h"
#include "ui/toolkit_win.h"

using namespace plimsar;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef PLIMSAR_TEST_CONFIG
  constexpr ProgramBuild kBuild = ProgramBuild::kFixture;
#else
  constexpr ProgramBuild kBuild = ProgramBuild::kShipped;
#endif
  ui::WinToolkit toolkit(instance);
  RunProgramOfBuild(toolkit, kBuild);
}
