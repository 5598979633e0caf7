// The native program's entry on Linux (and other X11 desktops): the command
// line and the session first (no display needed for --help and --version, nor
// for a later start that hands its address over), then the GTK toolkit and the
// program of this build (plimsar, or plimsar_test whose addresses point at a
// fixture server).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/command_line.h"
#include "app/forms/forms.h"
#include "app/program_entry.h"
#include "ui/toolkit_gtk.h"

using namespace plimsar;

namespace {

// Gives every window the program's icon: the installed icon theme's "plimsar",
// or the built-in picture when the program runs from a build tree.
void SetProgramIcon() {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "plimsar")) {
    gtk_window_set_default_icon_name("plimsar");
    return;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Big enough for a task switcher; the title bar's size is scaled from it.
  gdk_pixbuf_loader_set_size(loader, 128, 128);
  // A loader is closed whether or not its data was good.
  bool written = gdk_pixbuf_loader_write(loader, kProgramIconSvg, kProgramIconSvgSize, nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
  }
  g_object_unref(loader);
}

}  // namespace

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
    // The windows and the system-wide keys are X11's: a Wayland desktop runs
    // the program through XWayland.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && wayland != nullptr && *wayland != '\0') {
      std::fputs("plimsar: this Wayland session has no X display: turn on XWayland in the desktop's settings "
                 "(so that DISPLAY is set) and start plimsar again\n", stderr);
    } else {
      std::fputs("plimsar: no X display to show the window on (DISPLAY is not set or cannot be opened)\n", stderr);
    }
    return 1;
  }
  SetProgramIcon();
  RunProgramOfBuild(toolkit, kBuild, std::move(start));
}
