// The few socket and process operations the fixture server needs, one file per
// platform (Winsock / POSIX sockets).
#ifndef PLIMSAR_TESTS_HTTP_SOCKET_IO_H_
#define PLIMSAR_TESTS_HTTP_SOCKET_IO_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plimsar {

namespace fixture::io {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening socket on 127.0.0.1 with an ephemeral port (written to *port).
Socket Listen(int* port);
// The next connection; kNoSocket once the listener is closed.
Socket Accept(Socket listener);
// A connection to 127.0.0.1:port, or kNoSocket.
Socket Connect(int port);
// Bytes received (0 at the end, negative on error).
long Receive(Socket s, char* buffer, std::size_t size);
// False when the peer is gone.
bool SendAll(Socket s, const char* data, std::size_t size);
// From now on a send that cannot go on for `milliseconds` (the peer takes
// nothing) fails instead of waiting.
void GiveUpStalledSends(Socket s, int milliseconds);
// Ends both directions, waking any thread blocked on the socket.
void Shutdown(Socket s);
void Close(Socket s);
// Closes with a reset (RST) instead of an orderly end.
void Abort(Socket s);

// A byte stream over a connection: plain, or TLS on the native flavour.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual long Receive(char* buffer, std::size_t size) = 0;
  virtual bool SendAll(const char* data, std::size_t size) = 0;
};

std::unique_ptr<Stream> PlainStream(Socket s);

// A server-side TLS context from PEM files; nothing when TLS is not available
// here or the files do not load.
class TlsContext {
 public:
  virtual ~TlsContext() = default;
  // Runs the server handshake on `s`; nothing when it fails.
  virtual std::unique_ptr<Stream> Accept(Socket s) = 0;
};
std::unique_ptr<TlsContext> MakeTlsContext(const std::string& certificatePem, const std::string& keyPem);

}  // namespace fixture::io

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_HTTP_SOCKET_IO_H_
