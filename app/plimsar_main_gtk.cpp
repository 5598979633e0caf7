// The native program's entry on Linux (and other X11 desktops): the command
// line and the session first (no display needed for --help and --version, nor
// for a later start that hands its address over), then the GTK toolkit and the
// program of this build (plimsar, or plimsar_test whose addresses point at a
// fixture server).
#include <cstdio>
#include <utility>

#include "app/command_line.h"
#include "app/program_entry.h"
#include "ui/toolkit_gtk.h"

using namespace plimsar;

int main(int argc, char** argv) {
#ifdef PLIMSAR_TEST_CONFIG
  constexpr ProgramBuild kBuild = ProgramBuild::kFixture;
#else
  constexpr ProgramBuild kBuild = ProgramBuild::kShipped;
#endif
  EntryStart start = StartEntry(kBuild, ProcessArguments(argc, argv));
  if (!start.run) return start.exitCode;
  static ui::GtkToolkit toolkit;
  if (!toolkit.Ready()) {
    std::fputs("plimsar: no X display to show the window on (DISPLAY is not set or cannot be opened)\n", stderr);
    return 1;
  }
  RunProgramOfBuild(toolkit, kBuild, std::move(start));
}
