// The program's command line: an address to play, or a question answered on
// standard output without a display (--help, --version). The platform sides
// turn the process's arguments into code page 936 texts and write the answers
// to the process's standard streams.
#ifndef PLIMSAR_APP_COMMAND_LINE_H_
#define PLIMSAR_APP_COMMAND_LINE_H_

#include <string_view>
#include <vector>

#include "text/text.h"

namespace plimsar {

// What a command line asks for.
enum class CommandAction {
  kRun,      // start (or hand `address` to the running program)
  kHelp,     // print the usage text, exit 0
  kVersion,  // print the version, exit 0
  kMisuse,   // print `problem` and the usage hint on standard error, exit 2
};

// A parsed command line.
struct CommandLine {
  CommandAction action = CommandAction::kRun;
  // kRun: the address to play once start-up is done; empty for none.
  Text address;
  // kMisuse: what is wrong, e.g. "unknown option --foo".
  Text problem;
};

// Parses the arguments after the program's name, each a code page 936 text.
// Left to right: "--help" or "-h" asks for help and "--version" or "-V" for the
// version (the first of them wins over what follows); "--" makes the next
// argument an address even when it starts with "-"; any other argument that
// starts with "-" and is longer than "-" is an unknown option; one address at
// most. An empty argument counts as no address.
CommandLine ParseCommandLine(const std::vector<Text>& arguments);

// The standard stream an answer goes to.
enum class StandardStream { kOutput, kError };

// What the process prints for `line` (not kRun) and the exit code it ends with.
struct CommandAnswer {
  StandardStream stream = StandardStream::kOutput;
  Text text;  // code page 936, lines ended by "\n"
  int exitCode = 0;
};
CommandAnswer AnswerOf(const CommandLine& line);

// The arguments of this process after the program's name, as code page 936
// texts: argv's bytes read as UTF-8 on POSIX, the wide command line split as
// Windows does (CommandLineToArgvW) and converted from UTF-16 on Windows.
// `argc`/`argv` are main's (ignored on Windows, which reads the command line
// itself).
std::vector<Text> ProcessArguments(int argc, char** argv);

// Writes `text` (code page 936) to the process's standard output or error and
// flushes it: UTF-8 bytes on POSIX. A Windows program of the GUI subsystem
// writes to the handle it inherited (a file or a pipe: UTF-8 bytes), or else
// attaches to the console of the process that started it (UTF-16 through the
// console API); with neither the text goes nowhere.
void WriteStandardStream(StandardStream stream, std::string_view text);

}  // namespace plimsar

#endif  // PLIMSAR_APP_COMMAND_LINE_H_
