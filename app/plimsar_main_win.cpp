// The program's entry: the Windows toolkit, the compiled-in configuration (or,
// in plimsar_test.exe, a fixture server's) and the handlers of the other
// folders, then RunProgram.
#include <windows.h>

#include <string>

#include "app/config.h"
#include "app/startup.h"
#include "notices/first_activation.h"
#include "notices/usage_counter.h"
#include "resolve/mini_play.h"
#include "text/codepage.h"
#include "ui/toolkit_win.h"

namespace {

// The handlers that live outside app/. This is the one place that wires them.
ProgramHooks ProgramHooksOfThisBuild() {
  ProgramHooks hooks;
  hooks.miniPlay = MiniPlay;                           // resolve/
  hooks.firstActivation = OnMainWindowFirstActivated;  // notices/: CheckForUpdate, then ShowUsageCount
  hooks.counterPageReady = OnCounterPageReady;         // notices/
  return hooks;
}

#ifdef PLIMSAR_TEST_CONFIG
// An environment variable as a code page 936 text; empty when unset.
Text Environment(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  if (n == 0 || n >= 1024) return Text();
  return FromUtf16(CodePage::kGbk, std::u16string(buffer, buffer + n));
}

// The test build talks only to the loopback fixture server the test names:
// PLIMSAR_FIXTURE_ORIGIN ("127.0.0.1:port") and PLIMSAR_PROBE_URL.
void UseFixtureConfig() {
  Text origin = Environment(L"PLIMSAR_FIXTURE_ORIGIN");
  if (origin.empty()) origin = "127.0.0.1:1";
  Text probe = Environment(L"PLIMSAR_PROBE_URL");
  if (probe.empty()) probe = "http://" + origin + "/";
  SetProgramConfig(FixtureProgramConfig(origin, probe));
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef PLIMSAR_TEST_CONFIG
  UseFixtureConfig();
#endif
  static ui::WinToolkit toolkit(instance);
  RunProgram(toolkit, ProgramHooksOfThisBuild());
}
