// POSIX sockets, OpenSSL and fork/exec for the fixture server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/http/fixture_server.h"
#include "tests/http/socket_io.h"

// Passed to posix_spawn so the child inherits this process's current environment, including
// variables set with setenv such as PLIMSAR_SETTINGS_FILE.
extern char** environ;

namespace plimsar {

namespace fixture {
namespace io {

// The zeroed address leaves sin_port at 0, so bind takes an ephemeral port that getsockname then
// reads back; the backlog is 64 pending connections.
Socket Listen(int* port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Any failing step closes the socket, and *port is written only on success.
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(s);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return s;
}

Socket Accept(Socket listener) {
  int s = ::accept(static_cast<int>(listener), nullptr, nullptr);
  return s < 0 ? kNoSocket : s;
}

Socket Connect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return kNoSocket;
  }
  return s;
}

// The recv result passes through unchanged: 0 on an orderly end from the peer, -1 on error or
// after Shutdown.
long Receive(Socket s, char* buffer, std::size_t size) { return ::recv(static_cast<int>(s), buffer, size, 0); }

bool SendAll(Socket s, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a send to a peer that has gone fail with an error instead of raising
    // SIGPIPE, which would end the test process.
    ssize_t n = ::send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
    // Also taken when a send times out under GiveUpStalledSends, so a peer that reads nothing ends
    // the loop.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void GiveUpStalledSends(Socket s, int milliseconds) {
  // Splits milliseconds into seconds and microseconds, e.g. 1500 gives {1, 500000}.
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void Shutdown(Socket s) { ::shutdown(static_cast<int>(s), SHUT_RDWR); }

void Close(Socket s) { ::close(static_cast<int>(s)); }

void Abort(Socket s) {
  // Linger on with a zero timeout makes close drop unsent data and send a reset.
  linger now{1, 0};
  ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(static_cast<int>(s));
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

// Owns the SSL object: the destructor sends close_notify and frees it, but the socket itself stays
// open for the caller.
class Tls : public Stream {
 public:
  explicit Tls(SSL* ssl) : ssl_(ssl) {}
  ~Tls() override {
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  long Receive(char* buffer, std::size_t size) override {
    // SSL_read takes an int length, so the request is capped at 2^30 bytes.
    int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    // A clean TLS close (close_notify) maps to 0 like a plain end of stream; every other failure
    // maps to -1.
    return n > 0 ? n : (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
  }
  bool SendAll(const char* data, std::size_t size) override {
    while (size > 0) {
      int n = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  SSL* ssl_;
};

class OpenSslContext : public TlsContext {
 public:
  explicit OpenSslContext(SSL_CTX* ctx) : ctx_(ctx) {}
  ~OpenSslContext() override { SSL_CTX_free(ctx_); }
  // SSL_accept runs the blocking server handshake on the socket; on failure the thread's OpenSSL
  // error queue is cleared so later calls do not see stale errors, and the socket stays with the
  // caller.
  std::unique_ptr<Stream> Accept(Socket s) override {
    SSL* ssl = SSL_new(ctx_);
    if (!ssl) return nullptr;
    SSL_set_fd(ssl, static_cast<int>(s));
    if (SSL_accept(ssl) != 1) {
      ERR_clear_error();
      SSL_free(ssl);
      return nullptr;
    }
    return std::make_unique<Tls>(ssl);
  }

 private:
  SSL_CTX* ctx_;
};

}  // namespace

std::unique_ptr<Stream> PlainStream(Socket s) { return std::make_unique<Plain>(s); }

// Loads the certificate chain and then the private key; if either fails the context is freed and
// null tells callers that TLS is unavailable.
std::unique_ptr<TlsContext> MakeTlsContext(const std::string& certificatePem, const std::string& keyPem) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  if (SSL_CTX_use_certificate_chain_file(ctx, certificatePem.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyPem.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<OpenSslContext>(ctx);
}

}  // namespace io

bool Server::TlsSupported() { return true; }

namespace {

// argv[0] must be a path, since posix_spawn does no PATH search; the child's stdout and stderr go
// to /dev/null, and failure gives -1.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

// Polls every 50 ms for waitSeconds*20 rounds (3 s gives 60 polls); a timeout kills the child and
// reaps it, and a signal death, a timeout or a failed start all give -1.
int RunProgram(const std::vector<std::string>& argv, int waitSeconds) {
  pid_t pid = Spawn(argv);
  if (pid < 0) return -1;
  for (int i = 0; i < waitSeconds * 20; ++i) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    timespec pause{0, 50 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// The child is not waited for here.
bool StartProgram(const std::vector<std::string>& argv) { return Spawn(argv) > 0; }

// Uses TMPDIR unless it is unset or empty; mkdtemp fills in the XXXXXX in the buffer and creates
// the folder, and an empty string means failure.
std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/plimsar-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

}  // namespace fixture

}  // namespace plimsar
