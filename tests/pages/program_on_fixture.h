// The program's handlers on a fake toolkit, with every address of the program
// on a loopback fixture server that serves the fixture pages: the harness of the
// mini-play and notices handler tests.
#ifndef PLIMSAR_TESTS_PAGES_PROGRAM_ON_FIXTURE_H_
#define PLIMSAR_TESTS_PAGES_PROGRAM_ON_FIXTURE_H_

#include <memory>
#include <string>
#include <string_view>

#include "app/program.h"
#include "tests/http/fixture_server.h"
#include "ui/fake_toolkit.h"

namespace plimsar {

namespace playtest {

// Starts the server (each page at "/<file name>", a connectivity probe, the
// share page as share.html and the notice as notice_current.html) and makes a
// fresh program on the fake toolkit whose configuration points at the server,
// with a fresh settings file and a CounterRegex, as start-up leaves it.
class ProgramOnFixture {
 public:
  ProgramOnFixture();
  ~ProgramOnFixture();
  ProgramOnFixture(const ProgramOnFixture&) = delete;
  ProgramOnFixture& operator=(const ProgramOnFixture&) = delete;

  // Whether the server is listening.
  bool Started() const { return started_; }

  fixture::Server& server() { return server_; }
  ui::FakeToolkit& toolkit() { return toolkit_; }
  // The program's state; its configuration may be changed before LoadMain.
  Program& state() { return *program_; }
  // "127.0.0.1:<port>".
  const std::string& host() const { return host_; }
  // "http://127.0.0.1:<port>/<name>".
  std::string PageUrl(std::string_view name) const;
  // The paths of the configured share page and update notice on the server.
  std::string SharePath() const;
  std::string NoticePath() const;

  // Serves `body` (as UTF-8 HTML, status 200) at `path`.
  void Serve(const std::string& path, std::string body);
  // The number of requests received whose target, before any "?", is `path`.
  int RequestsFor(std::string_view path) const;

  // Loads MainWindow with `handlers` (the created, size-changed and first
  // activation handling run inside, the latter up to the arrival of its reads)
  // and returns it. The fake's loops wait for the program's workers.
  ui::FakeWindow& LoadMain(MainWindowHandlers handlers);

 private:
  fixture::Server server_;
  ui::FakeToolkit toolkit_;
  std::unique_ptr<Program> program_;
  std::string host_;
  std::string folder_;
  bool started_ = false;
};

}  // namespace playtest

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_PAGES_PROGRAM_ON_FIXTURE_H_
