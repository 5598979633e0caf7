/*
 * Runs the scripted test server. Start opens a listener and an acceptor thread, and each accepted
 * connection gets its own thread running Serve. Serve loops over ReadRequest, records each
 * request, picks a reply in Answer (a per-path reply first, then the handler, then 404) and sends
 * it with SendReply, whose result decides whether the connection stays open for another request.
 * Impl's mutex guards the replies, handler, requests, open sockets, threads and connection count,
 * while `stopping` and `endlessSent` are atomics. Stop ends all of this in a fixed order, and the
 * destructor calls it.
 */
#include "tests/http/fixture_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <cstdio>
#include <thread>

#include "tests/http/socket_io.h"

namespace plimsar {

namespace fixture {
namespace {

// Lengths are compared first, so a different length fails at once. Bytes go through tolower as
// unsigned char so that non-ASCII bytes stay in range; "content-length" equals "Content-Length".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Only spaces and tabs are stripped. A std::string is returned so the result outlives the view it
// was cut from.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The value of header `name` in a head of CRLF lines (status or request line first).
std::string HeadValue(std::string_view head, std::string_view name) {
  // Starts after the first CRLF, which skips the request or status line, and stops at the empty
  // line or when no further CRLF follows. The first match wins. Example: "GET / HTTP/1.1\r\nHost:
  // a\r\n\r\n" with "host" gives the line "Host: a", colon at 4, and Trimmed(" a") = "a".
  std::size_t pos = head.find("\r\n");
  while (pos != std::string_view::npos && pos + 2 < head.size()) {
    std::size_t start = pos + 2;
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos || end == start) break;
    std::string_view line = head.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), name)) {
      return Trimmed(line.substr(colon + 1));
    }
    pos = end;
  }
  return {};
}

// Unknown codes get a generic phrase, so the status line still has its three parts.
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Uses the same walk as HeadValue. A head without a second CRLF, or with an empty line right after
// the first, yields no lines.
std::vector<std::string> Request::HeaderLines() const {
  std::vector<std::string> lines;
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    std::size_t start = pos + 2;
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(head.substr(start, end - start));
    pos = end;
  }
  return lines;
}

std::string Request::Header(std::string_view name) const { return HeadValue(head, name); }

// A header's name is the text before its first colon, or the whole line when it has none. A
// caller-given Content-Length or Transfer-Encoding suppresses the computed length, which lets the
// hostile replies declare false sizes. Example: Make(200, {}, "hi") gives "HTTP/1.1 200
// OK\r\nContent-Length: 2\r\n\r\n" and the body "hi".
Reply Reply::Make(int status, std::vector<std::string> headers, std::string body) {
  Reply reply;
  reply.head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  bool hasLength = false;
  for (const std::string& h : headers) {
    reply.head += h + "\r\n";
    std::string_view name = std::string_view(h).substr(0, h.find(':'));
    if (EqualsIgnoringCase(name, "Content-Length") || EqualsIgnoringCase(name, "Transfer-Encoding")) {
      hasLength = true;
    }
  }
  if (!hasLength) reply.head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  reply.head += "\r\n";
  reply.body = std::move(body);
  return reply;
}

// Each chunk is a hex size line, the data and a CRLF, and the last chunk may be short. Example:
// 2500 bytes in chunks of 1000 give sizes "3e8", "3e8" and "1f4", then "0\r\n\r\n". An empty body
// is just the terminator. The added Transfer-Encoding header keeps Make from adding
// Content-Length.
Reply Reply::Chunked(int status, std::vector<std::string> headers, std::string_view body, std::size_t chunkSize) {
  headers.push_back("Transfer-Encoding: chunked");
  std::string chunked;
  for (std::size_t at = 0; at < body.size(); at += chunkSize) {
    std::string_view piece = body.substr(at, chunkSize);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size;
    chunked += piece;
    chunked += "\r\n";
  }
  chunked += "0\r\n\r\n";
  return Make(status, std::move(headers), std::move(chunked));
}

Reply Reply::Redirect(int status, std::string location) {
  return Make(status, {"Location: " + location, "Content-Type: text/html"}, "moved");
}

// Each case only sets Reply fields; SendReply is what turns them into behaviour.
Reply HostileReply(Hostile kind, const std::string& path) {
  switch (kind) {
    case Hostile::kSlowDrip: {
      Reply reply = Reply::Make(200, {"Content-Type: text/html", "Content-Length: 100000"}, "d");
      reply.dripInterval = std::chrono::milliseconds(500);
      reply.endless = true;
      return reply;
    }
    case Hostile::kDripHeaders: {
      Reply reply;
      // The head lacks the empty line and the body is one header line, sent whole every 500 ms
      // because dripPiece equals its size.
      reply.head = "HTTP/1.0 200 OK\r\n";
      reply.body = "X-Drip: d\r\n";
      reply.dripInterval = std::chrono::milliseconds(500);
      reply.dripPiece = reply.body.size();
      reply.endless = true;
      return reply;
    }
    case Hostile::kNeverAnswer: {
      Reply reply;
      reply.silent = true;
      return reply;
    }
    case Hostile::kRedirectLoop:
      return Reply::Redirect(302, path);
    case Hostile::kResetMidBody: {
      Reply reply = Reply::Make(200, {"Content-Type: text/html"}, std::string(4000, 'r'));
      // The head plus 2000 of the 4000 body bytes go out, then `reset` makes Serve abort the
      // socket.
      reply.cutAfter = reply.head.size() + 2000;
      reply.reset = true;
      return reply;
    }
    case Hostile::kOverlongLength:
      // Not endless: after five bytes SendReply sees a Content-Length and no "Connection: close",
      // so the connection stays open waiting for another request.
      return Reply::Make(200, {"Content-Type: text/html", "Content-Length: 1000000"}, "short");
    case Hostile::kFloodHugeLength: {
      Reply reply =
          Reply::Make(200, {"Content-Type: text/html", "Content-Length: 1000000000000000"}, std::string(65536, 'f'));
      reply.endless = true;  // up to endlessLimit: far more than a request may take
      return reply;
    }
  }
  return Reply::Make(500, {}, "");
}

// Each socket in `open` is still unclosed. Whoever removes it from `open` under the mutex, Serve
// or Stop, closes it, so each socket is closed once.
struct Server::Impl {
  mutable std::mutex mutex;
  std::map<std::string, Reply> replies;
  Handler handler;
  std::vector<Request> requests;
  std::atomic<std::size_t> endlessSent{0};
  std::vector<io::Socket> open;
  std::vector<std::thread> threads;
  std::unique_ptr<io::TlsContext> tls;
  io::Socket listener = io::kNoSocket;
  std::thread acceptor;
  std::atomic<bool> stopping{false};
  int connections = 0;

  // Accept fails once Stop closes the listener, which ends the loop. `stopping` is checked under
  // the mutex so a connection accepted during Stop is closed instead of getting a thread.
  void AcceptLoop() {
    for (;;) {
      io::Socket s = io::Accept(listener);
      if (s == io::kNoSocket) return;
      std::lock_guard<std::mutex> lock(mutex);
      if (stopping) {
        io::Close(s);
        return;
      }
      ++connections;
      open.push_back(s);
      threads.emplace_back([this, s] { Serve(s); });
    }
  }

  Reply Answer(const Request& request) {
    std::string path = request.target.substr(0, request.target.find('?'));
    if (path.rfind("http://", 0) == 0) {  // absolute form, through a proxy
      std::size_t slash = path.find('/', 7);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = replies.find(path);
      if (it != replies.end()) return it->second;
      h = handler;
    }
    if (h) return h(request);
    return Reply::Make(404, {"Content-Type: text/plain"}, "not found");
  }

  // Reads one request; false when the connection ended first.
  static bool ReadRequest(io::Stream& stream, std::string& pending, Request* request) {
    // `pending` keeps bytes beyond this request for the next call, so pipelined requests are not
    // lost. Reading stops once more than 1 MiB has been buffered without the empty line.
    char buffer[16384];
    std::size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      if (pending.size() > (1u << 20)) return false;
      long n = stream.Receive(buffer, sizeof buffer);
      if (n <= 0) return false;
      pending.append(buffer, static_cast<std::size_t>(n));
    }
    request->head = pending.substr(0, headEnd + 4);
    std::size_t used = headEnd + 4;
    std::string lineEnd = request->head.substr(0, request->head.find("\r\n"));
    // The first and last spaces split the request line. With fewer than two spaces, method, target
    // and version stay empty.
    std::size_t sp1 = lineEnd.find(' ');
    std::size_t sp2 = lineEnd.rfind(' ');
    if (sp1 != std::string::npos && sp2 > sp1) {
      request->method = lineEnd.substr(0, sp1);
      request->target = lineEnd.substr(sp1 + 1, sp2 - sp1 - 1);
      request->version = lineEnd.substr(sp2 + 1);
    }
    // Receives until `pending` holds at least `size` bytes; false when the connection ends first.
    auto need = [&](std::size_t size) {
      while (pending.size() < size) {
        long n = stream.Receive(buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      return true;
    };
    // Example: "5\r\nhello\r\n0\r\n\r\n" reads size 5, adds "hello", skips its CRLF, then reads
    // size 0, skips the final CRLF and stops. need(pending.size() + 1) forces one more receive
    // while a size line is incomplete.
    if (EqualsIgnoringCase(HeadValue(request->head, "Transfer-Encoding"), "chunked")) {
      for (;;) {
        std::size_t lineEndAt;
        while ((lineEndAt = pending.find("\r\n", used)) == std::string::npos) {
          if (!need(pending.size() + 1)) return false;
        }
        std::size_t size = std::stoul(pending.substr(used, lineEndAt - used), nullptr, 16);
        used = lineEndAt + 2;
        if (!need(used + size + 2)) return false;
        request->body += pending.substr(used, size);
        used += size + 2;
        if (size == 0) break;
      }
    } else {
      std::string length = HeadValue(request->head, "Content-Length");
      // With no Content-Length the body is empty.
      std::size_t size = length.empty() ? 0 : std::stoul(length);
      if (!need(used + size)) return false;
      request->body = pending.substr(used, size);
      used += size;
    }
    // `raw` is exactly the bytes consumed, and erasing them leaves the next request at the front.
    request->raw = pending.substr(0, used);
    pending.erase(0, used);
    return true;
  }

  // Waits up to `interval`, waking early when the server stops; false then.
  static bool Pause(std::chrono::milliseconds interval, const std::atomic<bool>& stopping) {
    // Polls every 10 ms so Stop is seen quickly. A 500 ms interval is up to 50 sleeps.
    for (auto slept = std::chrono::milliseconds(0); slept < interval; slept += std::chrono::milliseconds(10)) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping;
  }

  // Sends a reply; false when the connection must end after it.
  static bool SendReply(io::Stream& stream, const Reply& reply, const std::atomic<bool>& stopping,
                        std::atomic<std::size_t>& endlessSent) {
    if (reply.silent) {
      // Hold the connection, reading whatever comes, until the client leaves.
      char buffer[4096];
      while (stream.Receive(buffer, sizeof buffer) > 0) {
      }
      return false;
    }
    // The head goes out at once, then each piece after a pause. This branch always ends the
    // connection. Example kSlowDrip: piece 1 and body "d" send one "d" every 500 ms, repeated
    // because `endless` is set.
    if (reply.dripInterval.count() > 0) {
      if (!stream.SendAll(reply.head.data(), reply.head.size())) return false;
      const std::size_t piece = std::max<std::size_t>(reply.dripPiece, 1);
      do {
        for (std::size_t at = 0; at < reply.body.size(); at += piece) {
          std::size_t n = std::min(piece, reply.body.size() - at);
          if (!Pause(reply.dripInterval, stopping) || !stream.SendAll(reply.body.data() + at, n)) return false;
        }
      } while (reply.endless && !reply.body.empty());
      return false;
    }
    std::string all = reply.head + reply.body;
    // The send result is not checked because the connection ends either way. min keeps a cutAfter
    // beyond the reply's size from reading past `all`.
    if (reply.cutAfter != std::string::npos) {
      stream.SendAll(all.data(), std::min(reply.cutAfter, all.size()));
      return false;
    }
    if (!stream.SendAll(all.data(), all.size())) return false;
    // The first full send counts toward the limit and the total. Repeats stop on `stopping`, on
    // `endlessLimit`, or on a failed send. Example kFloodHugeLength: 65536-byte repeats reach 1 <<
    // 30 after about 16384 rounds.
    if (reply.endless) {
      std::size_t sent = all.size();
      endlessSent += all.size();
      while (!stopping && sent < reply.endlessLimit && !reply.body.empty() &&
             stream.SendAll(reply.body.data(), reply.body.size())) {
        sent += reply.body.size();
        endlessSent += reply.body.size();
      }
      return false;
    }
    // The connection is kept only for a length-delimited reply that does not say "Connection:
    // close" and whose head starts with "HTTP/".
    std::string connection = HeadValue(reply.head, "Connection");
    bool delimited = !HeadValue(reply.head, "Content-Length").empty() ||
                     !HeadValue(reply.head, "Transfer-Encoding").empty();
    return delimited && !EqualsIgnoringCase(connection, "close") && reply.head.rfind("HTTP/", 0) == 0;
  }

  // A null stream, such as a failed TLS accept, goes straight to closing. `abortive` comes from
  // the last reply sent. The stream is reset before the socket is closed, and the socket is closed
  // only if Stop has not already taken it from `open`.
  void Serve(io::Socket s) {
    std::unique_ptr<io::Stream> stream = tls ? tls->Accept(s) : io::PlainStream(s);
    bool abortive = false;
    if (stream) {
      std::string pending;
      for (;;) {
        Request request;
        if (!ReadRequest(*stream, pending, &request)) break;
        {
          std::lock_guard<std::mutex> lock(mutex);
          requests.push_back(request);
        }
        Reply reply = Answer(request);
        abortive = reply.reset;
        // An endless reply to a client that stopped reading (one that left
        // its connection open) must not hold this thread: under Wine closing
        // the socket does not wake a blocked send.
        if (reply.endless) io::GiveUpStalledSends(s, 2000);
        if (!SendReply(*stream, reply, stopping, endlessSent)) break;
      }
    }
    stream.reset();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find(open.begin(), open.end(), s);
    if (it != open.end()) {
      open.erase(it);
      if (abortive) {
        io::Abort(s);
      } else {
        io::Shutdown(s);
        io::Close(s);
      }
    }
  }
};

Server::Server() : impl_(std::make_unique<Impl>()) {}

Server::~Server() { Stop(); }

// TLS is prepared before listening, so a bad certificate or key returns false with no port open.
// Listen fills port_.
bool Server::Start(const TlsFiles* tls) {
  if (tls) {
    impl_->tls = io::MakeTlsContext(tls->certificatePem, tls->keyPem);
    if (!impl_->tls) return false;
    tls_ = true;
  }
  impl_->listener = io::Listen(&port_);
  if (impl_->listener == io::kNoSocket) return false;
  impl_->acceptor = std::thread([this] { impl_->AcceptLoop(); });
  return true;
}

// The early return lets the destructor call this again safely. `stopping` is set first so the
// acceptor and Pause see it. Closing the listener wakes Accept, and the acceptor is joined before
// the threads are taken so none is added later. The serving threads are joined outside the lock
// because each takes the mutex as it ends.
void Server::Stop() {
  if (impl_->listener == io::kNoSocket) return;
  impl_->stopping = true;
  io::Shutdown(impl_->listener);
  io::Close(impl_->listener);
  impl_->listener = io::kNoSocket;
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Closing (not only shutting down) wakes a thread blocked in a receive on
    // every platform; the serving thread then finds its socket gone.
    for (io::Socket s : impl_->open) {
      io::Shutdown(s);
      io::Close(s);
    }
    impl_->open.clear();
    threads.swap(impl_->threads);
  }
  for (std::thread& t : threads) t.join();
}

// `path` is appended as given, so it needs its leading "/".
std::string Server::Url(std::string_view path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Replaces any earlier reply for `path`. Answer returns a copy, so the same reply serves every
// matching request.
void Server::On(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->replies[path] = std::move(reply);
}

void Server::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

// An atomic read, taken without the mutex.
std::size_t Server::EndlessBytesSent() const { return impl_->endlessSent; }

std::vector<Request> Server::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

int Server::Connections() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections;
}

// The port was free when released, but nothing holds it afterwards. Returns 0 when listening
// fails.
int UnusedPort() {
  int port = 0;
  io::Socket s = io::Listen(&port);
  if (s == io::kNoSocket) return 0;
  io::Close(s);
  return port;
}

bool CanConnect(int port) {
  io::Socket s = io::Connect(port);
  if (s == io::kNoSocket) return false;
  io::Close(s);
  return true;
}

// RunProgram's result is ignored; success is judged only from the files.
bool MakeSelfSignedCertificate(const std::string& openssl, const std::string& folder, TlsFiles* files) {
  files->certificatePem = folder + "/cert.pem";
  files->keyPem = folder + "/key.pem";
  RunProgram({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", files->keyPem, "-out",
              files->certificatePem});
  // Judged by the files, and waited for: Wine does not wait for a Unix program
  // to end. The certificate is written last and ends with its end marker.
  auto complete = [&] {
    std::ifstream in(files->certificatePem, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code error;
    // The error_code overload of file_size reports failure as a huge size, hence the extra !error.
    return text.find("-----END CERTIFICATE-----") != std::string::npos &&
           std::filesystem::file_size(files->keyPem, error) > 0 && !error;
  };
  // 600 polls of 50 ms wait up to 30 s.
  for (int i = 0; i < 600; ++i) {
    if (complete()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace fixture

}  // namespace plimsar
