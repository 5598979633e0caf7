#include "app/startup.h"

#include <cstdlib>
#include <memory>

#include "app/forms/forms.h"
#include "app/main_window.h"
#include "app/mini_play_handler.h"
#include "app/outside_addresses.h"

namespace plimsar {

namespace {

// The exit step: registered once start-up has created CounterRegex; it runs at
// most once, on whichever way the program ends.
void RunExitStep(Program& program) {
  if (!program.exitStepPending) return;
  program.exitStepPending = false;
  program.CounterRegex.reset();
}

}  // namespace

void RunProgram(Program& program) {
  ui::Toolkit& toolkit = program.toolkit;
  // A failure here leaves the browsers and the regular-expression component
  // without OLE; they then fail on their own, as on a broken system.
  toolkit.InitializeOle();
  program.CounterRegex = std::make_unique<RegexObject>();
  program.exitStepPending = true;
  LoadMainWindow(program);
  toolkit.SetQuitOnLastWindow(true);
  if (toolkit.AnyWindowExists()) toolkit.RunMessageLoop();
  EndProgram(program, 0);
}

void EndProgram(Program& program, int exitCode) {
  RunExitStep(program);
  program.toolkit.UninitializeOle();
  program.toolkit.ExitProcess(exitCode);
  std::abort();  // not reached: ExitProcess ends the process
}

ui::Window* LoadMainWindow(Program& program) {
  Program* p = &program;
  ui::WindowEvents events;
  events.attached = [p](ui::Window& window) { p->MainWindow = &window; };
  events.created = [p] { OnMainWindowCreated(*p); };
  events.sizeChanged = [p] { OnMainWindowSizeChanged(*p); };
  events.firstActivated = [p] {
    if (p->handlers.firstActivation) p->handlers.firstActivation();
    OnStartupDone(*p);
  };
  events.destroying = [p] { OnMainWindowDestroying(*p); };
  events.clicked = [p](const Text& control) {
    if (control == kMiniPlayButton) RunMiniPlay(*p);
  };
  events.keyDown = [p](const Text& control, int keyCode, int unused) {
    if (control == kAddressBox) OnAddressKeyDown(keyCode, unused, [p] { RunMiniPlay(*p); });
  };
  events.feedback = [p](const Text& control, int first, int second) {
    if (control == kHotkeyLabel) OnHotkeyFeedback(*p, first, second);
  };
  events.escapePressed = [p] { AbandonMiniPlay(*p); };
  events.documentReady = [p](const Text& control) {
    if (control == kCounterBrowser && p->handlers.counterPageReady) p->handlers.counterPageReady();
  };
  events.dropped = [p](const Text& text, bool uriList) { TakeOutsideAddress(*p, LinkOfDrop(text, uriList), false); };
  ui::WindowForm form = MainWindowForm(program.config.tutorialVideoUrl);
  // Where the last run left it; the form's centred placement otherwise.
  form.placement = StoredMainWindowBounds();
  ui::Window* window = program.toolkit.Load(form, std::move(events));
  program.MainWindow = window;
  return window;
}

}  // namespace plimsar
