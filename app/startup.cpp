#include "app/startup.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "app/app.h"
#include "app/forms/forms.h"
#include "app/main_window.h"

namespace {

std::unique_ptr<RegexObject> g_counterRegex;
// The exit step: registered once start-up has created the global objects; it
// runs at most once, on whichever way the program ends.
bool g_exitStepRegistered = false;

void RunExitStep() {
  if (!g_exitStepRegistered) return;
  g_exitStepRegistered = false;
  CounterRegex = nullptr;
  g_counterRegex.reset();
}

[[noreturn]] void Shutdown(int exitCode) {
  RunExitStep();
  ui::Toolkit& toolkit = ProgramToolkit();
  toolkit.UninitializeOle();
  toolkit.ExitProcess(exitCode);
  std::abort();  // not reached: ExitProcess ends the process
}

}  // namespace

void RunProgram(ui::Toolkit& toolkit, ProgramHooks hooks) {
  UseToolkit(toolkit);
  // A failure here leaves the browsers and the regular-expression component
  // without OLE; they then fail on their own, as on a broken system.
  toolkit.InitializeOle();
  g_counterRegex = std::make_unique<RegexObject>();
  CounterRegex = g_counterRegex.get();
  g_exitStepRegistered = true;
  LoadMainWindow(std::move(hooks));
  toolkit.SetQuitOnLastWindow(true);
  if (toolkit.AnyWindowExists()) toolkit.RunMessageLoop();
  Shutdown(0);
}

void EndProgram(int exitCode) { Shutdown(exitCode); }

ui::Window* LoadMainWindow(ProgramHooks hooks) {
  auto shared = std::make_shared<ProgramHooks>(std::move(hooks));
  ui::WindowEvents events;
  events.attached = [](ui::Window& window) { MainWindow = &window; };
  events.created = OnMainWindowCreated;
  events.sizeChanged = OnMainWindowSizeChanged;
  events.firstActivated = [shared] {
    if (shared->firstActivation) shared->firstActivation();
  };
  events.destroying = OnMainWindowDestroying;
  events.clicked = [shared](const Text& control) {
    if (control == kMiniPlayButton && shared->miniPlay) shared->miniPlay();
  };
  events.keyDown = [shared](const Text& control, int keyCode, int unused) {
    if (control == kAddressBox) OnAddressKeyDown(keyCode, unused, shared->miniPlay);
  };
  events.feedback = [](const Text& control, int first, int second) {
    if (control == kHotkeyLabel) OnHotkeyFeedback(first, second);
  };
  events.documentReady = [shared](const Text& control) {
    if (control == kCounterBrowser && shared->counterPageReady) shared->counterPageReady();
  };
  ui::Window* window = ProgramToolkit().Load(MainWindowForm(), std::move(events));
  MainWindow = window;
  return window;
}
