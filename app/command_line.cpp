/*
 * Turns the process arguments into a CommandLine, and that into the text, stream and exit code the
 * process answers with. ParseCommandLine walks the arguments once and stops at the first question
 * or misuse. AnswerOf only formats, and gives an empty answer for kRun so the caller starts the
 * program instead.
 */
#include "app/command_line.h"

#include "notices/update_check.h"

namespace plimsar {

namespace {

// The usage text --help prints.
constexpr std::string_view kUsage =
    "Usage: plimsar [ADDRESS]\n"
    "       plimsar --help | --version\n"
    "\n"
    "Plays the video of a Youku, Tudou or LeTV page ADDRESS in a compact window\n"
    "that stays above the others, as if the address had been typed into the\n"
    "address box and Enter pressed once the program has started.\n"
    "\n"
    "One program runs per user session: a second start hands its ADDRESS to the\n"
    "running program, which plays it and comes to the front, and ends at once.\n"
    "A link dropped on the window plays too. F10 hides and shows the title bar,\n"
    "F11 the search bar, from anywhere.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "  --             the next argument is the ADDRESS, even if it starts with -\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<Text>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  bool haveAddress = false;
  for (const Text& argument : arguments) {
    // Only arguments longer than one byte count as options, so a lone "-" falls through and
    // becomes the address; after "--" nothing is an option.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      // Returns at once, so later arguments are never checked: {"--help", "--bogus"} is help, but
      // {"-x", "--help"} is misuse because -x comes first.
      if (argument == "--help" || argument == "-h") return {CommandAction::kHelp, Text(), Text()};
      if (argument == "--version" || argument == "-V") return {CommandAction::kVersion, Text(), Text()};
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      return {CommandAction::kMisuse, Text(), "unknown option " + argument};
    }
    if (argument.empty()) continue;
    if (haveAddress) return {CommandAction::kMisuse, Text(), "one address at most, not also " + argument};
    line.address = argument;
    haveAddress = true;
  }
  return line;
}

CommandAnswer AnswerOf(const CommandLine& line) {
  switch (line.action) {
    case CommandAction::kHelp:
      return {StandardStream::kOutput, Text(kUsage), 0};
    case CommandAction::kVersion:
      return {StandardStream::kOutput, "plimsar " + Text(kOwnVersion) + "\n", 0};
    case CommandAction::kMisuse:
      return {StandardStream::kError, "plimsar: " + line.problem + "\nTry 'plimsar --help'.\n", 2};
    case CommandAction::kRun:
      break;
  }
  return {StandardStream::kOutput, Text(), 0};
}

}  // namespace plimsar
