/*
 * On Windows, arguments come from the wide command line split by CommandLineToArgvW and converted
 * to code page 936. Answers go to a console as UTF-16, or to a file or pipe as UTF-8.
 */
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/command_line.h"
#include "text/codepage.h"

namespace plimsar {

std::vector<Text> ProcessArguments(int, char**) {
  std::vector<Text> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the split fails the program sees no arguments, as if it had been started bare.
  if (wide == nullptr) return arguments;
  // Index 0 is the program's own name.
  for (int i = 1; i < count; ++i) {
    const std::wstring argument(wide[i]);
    arguments.push_back(FromUtf16(CodePage::kGbk, std::u16string(argument.begin(), argument.end())));
  }
  LocalFree(wide);
  return arguments;
}

void WriteStandardStream(StandardStream stream, std::string_view text) {
  const DWORD which = stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  HANDLE handle = GetStdHandle(which);
  // A GUI-subsystem program started from a console gets no handles of its own:
  // it borrows its parent's console.
  if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  }
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const std::u16string units = ToUtf16(CodePage::kGbk, text);
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle, which takes UTF-16 through WriteConsoleW;
  // any other handle fails it and gets UTF-8 below.
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide(units.begin(), units.end());
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A file or a pipe takes UTF-8 bytes.
  const std::string utf8 = FromUtf16(CodePage::kUtf8, units);
  DWORD written = 0;
  WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace plimsar
