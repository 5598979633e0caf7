/*
 * On POSIX, arguments are read as UTF-8 and kept as code page 936 texts, and answers go back out
 * as UTF-8 converted through UTF-16.
 */
#include <cstdio>

#include "app/command_line.h"
#include "text/codepage.h"

namespace plimsar {

std::vector<Text> ProcessArguments(int argc, char** argv) {
  std::vector<Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8TextToGbk(argv[i]));
  return arguments;
}

void WriteStandardStream(StandardStream stream, std::string_view text) {
  std::FILE* out = stream == StandardStream::kOutput ? stdout : stderr;
  const std::string utf8 = FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, text));
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

}  // namespace plimsar
