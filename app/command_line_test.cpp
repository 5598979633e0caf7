// The command line's parsing and answers, as a table of cases.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace plimsar {

namespace {

// One row of the table: a label shown by SCOPED_TRACE on failure, the arguments, and the expected
// action, address and problem.
struct ParseCase {
  const char* what;
  std::vector<Text> arguments;
  CommandAction action;
  Text address;
  Text problem;
};

TEST(CommandLineTest, ParsesEachKindOfCommandLine) {
  // The rows cover the edge rules of ParseCommandLine: a lone dash, an empty argument, "--"
  // turning the next option into an address, the first question ending the parse, and an unknown
  // option winning when it comes before a question.
  const ParseCase cases[] = {
      {"nothing", {}, CommandAction::kRun, "", ""},
      {"an address", {"http://v.youku.com/v_show/id_X.html"}, CommandAction::kRun,
       "http://v.youku.com/v_show/id_X.html", ""},
      {"an address with Chinese characters kept as code page 936 bytes", {"http://127.0.0.1/视频.html"},
       CommandAction::kRun, "http://127.0.0.1/视频.html", ""},
      {"an address taken unchanged, blanks included", {" not a url "}, CommandAction::kRun, " not a url ", ""},
      {"an empty argument is no address", {""}, CommandAction::kRun, "", ""},
      {"a lone dash is an address", {"-"}, CommandAction::kRun, "-", ""},
      {"-- lets an address start with a dash", {"--", "-x"}, CommandAction::kRun, "-x", ""},
      {"-- then --help is an address", {"--", "--help"}, CommandAction::kRun, "--help", ""},
      {"--help", {"--help"}, CommandAction::kHelp, "", ""},
      {"-h", {"-h"}, CommandAction::kHelp, "", ""},
      {"--version", {"--version"}, CommandAction::kVersion, "", ""},
      {"-V", {"-V"}, CommandAction::kVersion, "", ""},
      {"the first question wins", {"--version", "--help"}, CommandAction::kVersion, "", ""},
      {"a question after an address", {"http://a/", "--help"}, CommandAction::kHelp, "", ""},
      {"a question before a bad option", {"--help", "--bogus"}, CommandAction::kHelp, "", ""},
      {"an unknown long option", {"--bogus"}, CommandAction::kMisuse, "", "unknown option --bogus"},
      {"an unknown short option", {"-x", "--help"}, CommandAction::kMisuse, "", "unknown option -x"},
      {"two addresses", {"http://a/", "http://b/"}, CommandAction::kMisuse, "",
       "one address at most, not also http://b/"},
  };
  for (const ParseCase& c : cases) {
    // SCOPED_TRACE adds the row's label to any failing expectation below, so a failure names its
    // case.
    SCOPED_TRACE(c.what);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.address, c.address);
    EXPECT_EQ(line.problem, c.problem);
  }
}

TEST(CommandLineTest, AnswersQuestionsOnTheRightStreamWithTheRightCode) {
  const CommandAnswer version = AnswerOf({CommandAction::kVersion, "", ""});
  EXPECT_EQ(version.stream, StandardStream::kOutput);
  // The version text is "plimsar " plus kOwnVersion and a newline, so this row pins kOwnVersion's
  // current value.
  EXPECT_EQ(version.text, "plimsar 4119\n");
  EXPECT_EQ(version.exitCode, 0);

  const CommandAnswer help = AnswerOf({CommandAction::kHelp, "", ""});
  EXPECT_EQ(help.stream, StandardStream::kOutput);
  // rfind at position 0 checks that the usage text starts with its first line.
  EXPECT_EQ(help.text.rfind("Usage: plimsar [ADDRESS]\n", 0), 0u) << help.text;
  EXPECT_NE(help.text.find("--version"), Text::npos);
  EXPECT_EQ(help.exitCode, 0);

  // Goes through ParseCommandLine so that the problem text and the answer's wording are checked
  // together: standard error and exit code 2.
  const CommandAnswer misuse = AnswerOf(ParseCommandLine({"--bogus"}));
  EXPECT_EQ(misuse.stream, StandardStream::kError);
  EXPECT_EQ(misuse.text, "plimsar: unknown option --bogus\nTry 'plimsar --help'.\n");
  EXPECT_EQ(misuse.exitCode, 2);
}

}  // namespace

}  // namespace plimsar
