/*
 * Holds the program-wide state; ProgramToolkit aborts until UseToolkit sets the toolkit, and
 * UseToolkit also clears MainWindow and the hotkey registrations.
 */
#include "app/app.h"

#include <cstdlib>

#include "app/main_window.h"

ui::Window* MainWindow = nullptr;
RegexObject* CounterRegex = nullptr;
int SearchBarHotkeyId = 0;
int TitleBarHotkeyId = 0;

namespace {
ui::Toolkit* g_toolkit = nullptr;
}  // namespace

ui::Toolkit& ProgramToolkit() {
  if (g_toolkit == nullptr) std::abort();
  return *g_toolkit;
}

void UseToolkit(ui::Toolkit& toolkit) {
  g_toolkit = &toolkit;
  MainWindow = nullptr;
  SearchBarHotkeyId = 0;
  TitleBarHotkeyId = 0;
  ResetHotkeyRegistrations();
}
