#include "app/program_entry.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/program.h"
#include "app/startup.h"
#include "regex/regex_object.h"
#include "resolve/mini_play.h"
#include "web/request_settings.h"

namespace plimsar {

ProgramConfig ConfigOfBuild(ProgramBuild build) {
  if (build == ProgramBuild::kShipped) return DefaultProgramConfig();
  // The test build talks only to the loopback fixture server the test names.
  Text origin = EnvironmentText("PLIMSAR_FIXTURE_ORIGIN");
  if (origin.empty()) origin = "127.0.0.1:1";
  Text probe = EnvironmentText("PLIMSAR_PROBE_URL");
  if (probe.empty()) probe = "http://" + origin + "/";
  return FixtureProgramConfig(origin, probe);
}

void RunProgramOfBuild(ui::Toolkit& toolkit, ProgramBuild build) {
  if (build == ProgramBuild::kFixture) {
    // The test build's requests can be given a short deadline, so that tests
    // against hostile servers stay short.
    if (const Text deadline = EnvironmentText("PLIMSAR_REQUEST_DEADLINE_MS"); !deadline.empty()) {
      SetRequestDeadline(std::chrono::milliseconds(std::atoll(deadline.c_str())));
    }
    // Its tests can put every regex object on one engine, e.g. the rules on
    // VBScript.RegExp, the reference PCRE2 is held to.
    const Text engine = EnvironmentText("PLIMSAR_REGEX_ENGINE");
    for (RegexEngineKind kind : {RegexEngineKind::kComponent, RegexEngineKind::kPcre2}) {
      if (engine == RegexEngineKindName(kind)) ForceRegexEngineForTesting(kind);
    }
    // It tells its end-to-end test which regex engine the site rules run on,
    // in the file PLIMSAR_REPORT_REGEX_ENGINE names (nothing when unset).
    if (const Text report = EnvironmentText("PLIMSAR_REPORT_REGEX_ENGINE"); !report.empty()) {
      std::ofstream(report) << RegexEngineName(kSiteRuleEngine);
    }
  }
  Program program(toolkit, ConfigOfBuild(build));
  RunProgram(program);
}

}  // namespace plimsar
