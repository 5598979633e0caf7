// What each program entry shares: which configuration its build runs with, and
// the run itself. An entry makes its toolkit and calls RunProgramOfBuild.
#ifndef PLIMSAR_APP_PROGRAM_ENTRY_H_
#define PLIMSAR_APP_PROGRAM_ENTRY_H_

#include <memory>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/session_claim.h"
#include "text/text.h"
#include "ui/toolkit.h"

namespace plimsar {

// The two programs a build makes.
enum class ProgramBuild {
  kShipped,  // plimsar: the compiled-in configuration
  kFixture,  // plimsar_test: every address on a loopback fixture server
};

// The configuration `build` runs with. The fixture build reads the server from
// the environment: PLIMSAR_FIXTURE_ORIGIN ("127.0.0.1:port"; "127.0.0.1:1" when
// unset) and PLIMSAR_PROBE_URL ("http://" + origin + "/" when unset).
ProgramConfig ConfigOfBuild(ProgramBuild build);

// The name `build` claims the user session under (ClaimSession); the test
// build has its own, so that a test never hands over to the user's program.
std::string_view SessionNameOfBuild(ProgramBuild build);

// What an entry does before it makes its toolkit: the command line's questions
// answered, or the session claimed.
struct EntryStart {
  // Whether the program goes on to run; when not, the process ends with
  // `exitCode`.
  bool run = false;
  int exitCode = 0;
  // The address from the command line; empty for none.
  Text address;
  // The session's claim while this program holds it; nullptr without one.
  std::unique_ptr<SessionClaim> claim;
};

// Parses `arguments` (the command line after the program's name): --help,
// --version and misuse are answered on the standard streams (no display
// needed) and end the process; otherwise the session is claimed for `build`,
// and a later start hands its address to the first program and ends with 0
// (1, with a message on standard error, when the first did not take it).
EntryStart StartEntry(ProgramBuild build, const std::vector<Text>& arguments);

// Runs the program with the configuration of `build` on `toolkit` until it ends
// (RunProgram): the address of `start` plays once start-up's steps are done,
// and addresses handed over through its claim play as they come. Never
// returns. The fixture build first takes the request deadline from
// PLIMSAR_REQUEST_DEADLINE_MS (milliseconds) when it is set, puts every regex
// object on the engine PLIMSAR_REGEX_ENGINE names ("VBScript.RegExp" or
// "PCRE2") when it is set, writes the name of the site rules' regex engine
// (RegexEngineName) to the file PLIMSAR_REPORT_REGEX_ENGINE names, and the GUI
// thread's stalls to the file PLIMSAR_REPORT_GUI_STALLS names
// (StartGuiHeartbeat).
[[noreturn]] void RunProgramOfBuild(ui::Toolkit& toolkit, ProgramBuild build, EntryStart start);

// The environment variable `name` (ASCII) as a code page 936 text; empty when
// unset. On Windows it is read through the wide API and converted from UTF-16;
// elsewhere the environment's UTF-8 bytes are converted.
Text EnvironmentText(std::string_view name);

}  // namespace plimsar

#endif  // PLIMSAR_APP_PROGRAM_ENTRY_H_
