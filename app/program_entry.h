// What each program entry shares: which configuration its build runs with, and
// the run itself. An entry makes its toolkit and calls RunProgramOfBuild.
#ifndef PLIMSAR_APP_PROGRAM_ENTRY_H_
#define PLIMSAR_APP_PROGRAM_ENTRY_H_

#include <string_view>

#include "app/config.h"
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

// Runs the program with the configuration of `build` on `toolkit` until it ends
// (RunProgram). Never returns. The fixture build first takes the request
// deadline from PLIMSAR_REQUEST_DEADLINE_MS (milliseconds) when it is set,
// puts every regex object on the engine PLIMSAR_REGEX_ENGINE names
// ("VBScript.RegExp" or "PCRE2") when it is set, and writes the name of the
// site rules' regex engine (RegexEngineName) to the file
// PLIMSAR_REPORT_REGEX_ENGINE names.
[[noreturn]] void RunProgramOfBuild(ui::Toolkit& toolkit, ProgramBuild build);

// The environment variable `name` (ASCII) as a code page 936 text; empty when
// unset. On Windows it is read through the wide API and converted from UTF-16;
// elsewhere the environment's UTF-8 bytes are converted.
Text EnvironmentText(std::string_view name);

}  // namespace plimsar

#endif  // PLIMSAR_APP_PROGRAM_ENTRY_H_
