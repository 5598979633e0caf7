// The native program's entry on Linux (and other X11 desktops): the GTK
// toolkit, then the program of this build (plimsar, or plimsar_test whose
// addresses point at a fixture server).
#include <cstdio>

#include "app/program_entry.h"
#include "ui/toolkit_gtk.h"

using namespace plimsar;

int main() {
#ifdef PLIMSAR_TEST_CONFIG
  constexpr ProgramBuild kBuild = ProgramBuild::kFixture;
#else
  constexpr ProgramBuild kBuild = ProgramBuild::kShipped;
#endif
  static ui::GtkToolkit toolkit;
  if (!toolkit.Ready()) {
    std::fputs("plimsar: no X display to show the window on (DISPLAY is not set or cannot be opened)\n", stderr);
    return 1;
  }
  RunProgramOfBuild(toolkit, kBuild);
}
