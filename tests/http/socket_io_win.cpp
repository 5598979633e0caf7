// Winsock and CreateProcess for the fixture server. No TLS here: tests that
// need a TLS server under Wine run the openssl program instead.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/http/fixture_server.h"
#include "tests/http/socket_io.h"

namespace plimsar {

namespace fixture {
namespace io {
namespace {

// Winsock starts once per process on first use through a static initialiser, and the result is
// cached, so a failed start is not retried.
bool Started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET Raw(Socket s) { return static_cast<SOCKET>(s); }

}  // namespace

// As on POSIX, port 0 lets the system choose and getsockname reports the choice.
Socket Listen(int* port) {
  if (!Started()) return kNoSocket;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return static_cast<Socket>(s);
}

Socket Accept(Socket listener) {
  SOCKET s = ::accept(Raw(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

Socket Connect(int port) {
  if (!Started()) return kNoSocket;
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<Socket>(s);
}

long Receive(Socket s, char* buffer, std::size_t size) {
  // recv takes an int length, so requests are capped at 2^30 bytes; a 3 GiB buffer reads at most 1
  // GiB per call.
  return ::recv(Raw(s), buffer, static_cast<int>(size > 1u << 30 ? 1u << 30 : size), 0);
}

// No flag is needed here, since Windows raises no SIGPIPE for a peer that has gone.
bool SendAll(Socket s, const char* data, std::size_t size) {
  while (size > 0) {
    int n = ::send(Raw(s), data, static_cast<int>(size > 1u << 30 ? 1u << 30 : size), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void GiveUpStalledSends(Socket s, int milliseconds) {
  // Winsock takes SO_SNDTIMEO as a DWORD of milliseconds rather than a timeval.
  DWORD limit = static_cast<DWORD>(milliseconds);
  ::setsockopt(Raw(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}

void Shutdown(Socket s) { ::shutdown(Raw(s), SD_BOTH); }

void Close(Socket s) { ::closesocket(Raw(s)); }

void Abort(Socket s) {
  // A zero linger timeout makes closesocket a hard close that sends a reset.
  linger now{1, 0};
  ::setsockopt(Raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
  ::closesocket(Raw(s));
}

namespace {

class Plain : public Stream {
 public:
  explicit Plain(Socket s) : s_(s) {}
  long Receive(char* buffer, std::size_t size) override { return io::Receive(s_, buffer, size); }
  bool SendAll(const char* data, std::size_t size) override { return io::SendAll(s_, data, size); }

 private:
  Socket s_;
};

}  // namespace

std::unique_ptr<Stream> PlainStream(Socket s) { return std::make_unique<Plain>(s); }

// Always null, matching TlsSupported below, so tests needing a TLS server start an external one.
std::unique_ptr<TlsContext> MakeTlsContext(const std::string&, const std::string&) { return nullptr; }

}  // namespace io

bool Server::TlsSupported() { return false; }

namespace {

// Declared ahead because ForUnix uses it before its definition.
std::wstring Wide(const std::string& s);

// Unix programs and their file arguments cross between path forms through
// Wine's own conversions.
std::string ForWindows(const std::string& path) {
  using ToDos = WCHAR* (*)(const char*);
  // Looked up once at run time from kernel32; where the export is absent it is null and every path
  // passes through unchanged.
  static const auto toDos =
      reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
  // Only absolute Unix paths (a leading '/') are converted.
  if (path.empty() || path[0] != '/' || !toDos) return path;
  WCHAR* dos = toDos(path.c_str());
  if (!dos) return path;
  // With length -1 the count includes the terminator, so the string is sized n-1 and the second
  // call's terminator lands in std::string's own terminator slot.
  int n = WideCharToMultiByte(CP_UTF8, 0, dos, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, dos, -1, out.data(), n, nullptr, nullptr);
  // The converted buffer comes from the process heap and is released there.
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

std::string ForUnix(const std::string& arg) {
  using ToUnix = char* (*)(const WCHAR*);
  static const auto toUnix =
      reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  // Only drive paths such as "C:\x" or "C:/x" are converted; other arguments, like option names,
  // go through unchanged.
  if (arg.size() < 3 || arg[1] != ':' || (arg[2] != '\\' && arg[2] != '/') || !toUnix) return arg;
  char* unix = toUnix(Wide(arg).c_str());
  if (!unix) return arg;
  std::string out(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// False when the program could not be started. Wine gives no process handle
// for a Unix program: *process is then null.
bool Spawn(const std::vector<std::string>& argv, HANDLE* process) {
  // The program path gets the DOS form while later arguments get Unix forms, so a Unix program run
  // through Wine receives paths it can open.
  std::wstring program = Wide(ForWindows(argv[0]));
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string arg = i == 0 ? ForWindows(argv[0]) : ForUnix(argv[i]);
    // Each argument is wrapped in double quotes and separated by spaces, e.g. {"prog", "a"} gives
    // "prog" "a".
    line += (i ? L" \"" : L"\"") + Wide(arg) + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable line.data().
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  // Only the process handle is wanted; the caller owns it and must close it when it is not null.
  if (info.hThread) CloseHandle(info.hThread);
  *process = info.hProcess;
  return true;
}

}  // namespace

// Waits at most waitSeconds; a timeout, a wait failure or an unreadable exit code gives -1.
int RunProgram(const std::vector<std::string>& argv, int waitSeconds) {
  HANDLE process = nullptr;
  if (!Spawn(argv, &process)) return -1;
  if (!process) return 0;  // a Unix program under Wine: started, not waited for
  DWORD waited = WaitForSingleObject(process, static_cast<DWORD>(waitSeconds) * 1000);
  DWORD code = 0;
  bool ok = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return ok ? static_cast<int>(code) : -1;
}

bool StartProgram(const std::vector<std::string>& argv) {
  HANDLE process = nullptr;
  if (!Spawn(argv, &process)) return false;
  if (process) CloseHandle(process);
  return true;
}

// GetTempPathA returns 0 on failure or a length above MAX_PATH when the buffer is too small; the
// path it returns ends with a separator, so the name is appended directly.
std::string MakeTempFolder() {
  char base[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof base, base);
  if (n == 0 || n > MAX_PATH) return {};
  // The counter persists across calls, so each call tries fresh pid-counter names, up to 1000
  // attempts while names already exist.
  static int counter = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string folder = std::string(base) + "plimsar-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
  }
  return {};
}

}  // namespace fixture

}  // namespace plimsar
