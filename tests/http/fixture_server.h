// A scripted HTTP/1.1 server on 127.0.0.1 for tests: started on an ephemeral
// port, it records every request byte for byte and answers each one from a
// handler (or from replies scripted per path). Each connection serves one
// request and is then closed, unless the reply says otherwise.
#ifndef PLIMSAR_TESTS_HTTP_FIXTURE_SERVER_H_
#define PLIMSAR_TESTS_HTTP_FIXTURE_SERVER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plimsar {

namespace fixture {

// One request as received.
struct Request {
  std::string raw;      // every byte received for it: head and body
  std::string head;     // request line and header lines, up to and including the empty line
  std::string body;     // the body (by Content-Length or chunked, de-chunked)
  std::string method;   // "GET"
  std::string target;   // "/a?b" or, through a proxy, "http://host:port/a"
  std::string version;  // "HTTP/1.1"

  // The header lines between the request line and the empty line, each
  // without its "\r\n", in the order received.
  std::vector<std::string> HeaderLines() const;
  // The value of the first header named `name` (any letter case), trimmed;
  // empty when there is none.
  std::string Header(std::string_view name) const;
};

// What the server sends back. `head` and `body` go out as they are: `head` is
// the status line and header lines with the empty line (or any bytes at all).
struct Reply {
  std::string head;
  std::string body;
  // Close the connection after this many bytes of head + body (mid-body cut);
  // npos sends everything.
  std::size_t cutAfter = std::string::npos;
  // After head + body, keep sending `body` again and again until the client goes
  // away or takes nothing for 2 s (or `endlessLimit` bytes went out, so the
  // test cannot hang).
  bool endless = false;
  std::size_t endlessLimit = std::size_t{1} << 30;
  // Nonzero: after the head, the body goes out one byte per interval (again
  // and again when `endless`) until the client goes away.
  std::chrono::milliseconds dripInterval{0};
  // Bytes sent per drip interval.
  std::size_t dripPiece = 1;
  // Send nothing at all: read the request and hold the connection until the
  // client goes away.
  bool silent = false;
  // With `cutAfter`: end the connection with a reset instead of an orderly close.
  bool reset = false;

  // A complete response: status line "HTTP/1.1 <status> <reason>", the header
  // lines given (each without line break), then Content-Length (unless a
  // header names one or Transfer-Encoding) and the body.
  static Reply Make(int status, std::vector<std::string> headers, std::string body);
  // The body as one chunked message, cut into chunks of `chunkSize` bytes.
  static Reply Chunked(int status, std::vector<std::string> headers, std::string_view body,
                       std::size_t chunkSize = 1000);
  // A redirect with a Location header and a short body.
  static Reply Redirect(int status, std::string location);
};

// The ways a hostile server misbehaves.
enum class Hostile {
  kSlowDrip,        // the head at once, then body bytes one every 0.5 s, without end
  kDripHeaders,     // the status line, then one header line every 0.5 s, without end
  kNeverAnswer,     // accepts and reads the request, never answers
  kRedirectLoop,    // redirects to itself
  kResetMidBody,    // half the declared body, then a connection reset
  kOverlongLength,  // declares 1,000,000 bytes, sends 5 and keeps the connection open
  kFloodHugeLength, // declares 10^15 bytes and sends them as fast as the client takes them
};

// The reply of a hostile server at `path` (the redirect loop names it).
Reply HostileReply(Hostile kind, const std::string& path);

using Handler = std::function<Reply(const Request&)>;

// TLS settings for a server that speaks HTTPS (native flavour only).
struct TlsFiles {
  std::string certificatePem;
  std::string keyPem;
};

class Server {
 public:
  // Answers unknown paths with 404. Start() must be called before use.
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and starts serving; false on failure
  // (or, with `tls`, when this flavour cannot serve TLS).
  bool Start(const TlsFiles* tls = nullptr);
  // Stops serving: the port is closed and every connection ended.
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or "https://...") followed by `path`.
  std::string Url(std::string_view path = "/") const;

  // The reply for requests whose target (before any "?") is `path`.
  void On(const std::string& path, Reply reply);
  // Answers every request the scripted replies do not cover.
  void SetHandler(Handler handler);

  // The requests received so far, in order of completion.
  std::vector<Request> Requests() const;
  // Number of connections accepted so far.
  int Connections() const;
  // Bytes of endless replies sent so far, all connections together (head
  // included), counting what a send handed to the system.
  std::size_t EndlessBytesSent() const;

  // Whether this flavour's server can speak TLS.
  static bool TlsSupported();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  bool tls_ = false;
};

// A port on 127.0.0.1 on which nothing listens (bound, then released).
int UnusedPort();

// Runs a program (path and arguments) and waits up to `waitSeconds` for it;
// its exit status, or -1 when it could not be run or did not end in time. On
// Windows a Unix program path is run through Wine's Unix program support, which
// neither waits for it nor knows its status (0 is given).
int RunProgram(const std::vector<std::string>& argv, int waitSeconds = 60);

// Starts a program without waiting; false when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);

// A fresh empty folder for the test's files (under the system's temporary folder).
std::string MakeTempFolder();

// Makes a self-signed certificate for 127.0.0.1 and localhost with the openssl
// program, in `folder`; false when that fails. `openssl` is the program's path.
bool MakeSelfSignedCertificate(const std::string& openssl, const std::string& folder, TlsFiles* files);

// Whether a TCP connection to 127.0.0.1:`port` can be made now.
bool CanConnect(int port);

}  // namespace fixture

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_HTTP_FIXTURE_SERVER_H_
