#include "app/program_entry.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/gui_heartbeat.h"
#include "app/program.h"
#include "app/startup.h"
#include "regex/regex_object.h"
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
    // It tells its end-to-end test which regex engine it runs on, in the file
    // PLIMSAR_REPORT_REGEX_ENGINE names (nothing when unset).
    if (const Text report = EnvironmentText("PLIMSAR_REPORT_REGEX_ENGINE"); !report.empty()) {
      std::ofstream(report) << RegexEngineName();
    }
    // And how long its GUI thread goes without handling its messages, in the
    // file PLIMSAR_REPORT_GUI_STALLS names (see gui_heartbeat.h).
    if (const Text report = EnvironmentText("PLIMSAR_REPORT_GUI_STALLS"); !report.empty()) {
      StartGuiHeartbeat(toolkit, report);
    }
  }
  Program program(toolkit, ConfigOfBuild(build));
  RunProgram(program);
}

}  // namespace plimsar
