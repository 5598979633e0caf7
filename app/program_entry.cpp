#include "app/program_entry.h"

#include "app/program.h"
#include "app/startup.h"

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
  Program program(toolkit, ConfigOfBuild(build));
  RunProgram(program);
}
