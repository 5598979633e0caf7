#include "app/program_entry.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/gui_heartbeat.h"
#include "app/command_line.h"
#include "app/outside_addresses.h"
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

std::string_view SessionNameOfBuild(ProgramBuild build) {
  return build == ProgramBuild::kShipped ? "org.plimsar.Plimsar" : "org.plimsar.PlimsarTest";
}

EntryStart StartEntry(ProgramBuild build, const std::vector<Text>& arguments) {
  EntryStart start;
  const CommandLine line = ParseCommandLine(arguments);
  if (line.action != CommandAction::kRun) {
    const CommandAnswer answer = AnswerOf(line);
    WriteStandardStream(answer.stream, answer.text);
    start.exitCode = answer.exitCode;
    return start;
  }
  SessionClaimResult claim = ClaimSession(SessionNameOfBuild(build), line.address);
  switch (claim.outcome) {
    case ClaimOutcome::kHandedOver:
      return start;
    case ClaimOutcome::kHandoverFailed:
      WriteStandardStream(StandardStream::kError, "plimsar: the running program did not take the address\n");
      start.exitCode = 1;
      return start;
    case ClaimOutcome::kFirst:
    case ClaimOutcome::kAlone:
      break;
  }
  start.run = true;
  start.address = line.address;
  start.claim = std::move(claim.claim);
  return start;
}

void RunProgramOfBuild(ui::Toolkit& toolkit, ProgramBuild build, EntryStart start) {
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
    // And how long its GUI thread goes without handling its messages, in the
    // file PLIMSAR_REPORT_GUI_STALLS names (see gui_heartbeat.h).
    if (const Text report = EnvironmentText("PLIMSAR_REPORT_GUI_STALLS"); !report.empty()) {
      StartGuiHeartbeat(toolkit, report);
    }
  }
  Program program(toolkit, ConfigOfBuild(build));
  // The command line's address waits for start-up's steps; later starts'
  // addresses come through the claim and bring MainWindow to the front.
  TakeOutsideAddress(program, start.address, false);
  if (start.claim) {
    start.claim->SetReceiver([&program](const Text& address) { TakeOutsideAddress(program, address, true); });
  }
  RunProgram(program);
}

}  // namespace plimsar
