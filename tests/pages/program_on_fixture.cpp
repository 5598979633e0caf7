/*
 * Builds a test harness: a loopback fixture server that serves every compiled-in page, the probe,
 * the share page and the update notice, plus a program on the fake toolkit whose configuration
 * points at that server. Tests then call LoadMain and inspect requests through RequestsFor. The
 * harness's destructor undoes the settings variable and the server.
 */
#include "tests/pages/program_on_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "app/config.h"
#include "app/startup.h"
#include "tests/pages/test_pages.h"
#include "web/url.h"

namespace plimsar {

namespace playtest {

// The server must start first because host_ needs its port, and the program must exist before the
// share and notice pages are served because their paths come from its configuration.
ProgramOnFixture::ProgramOnFixture() {
  started_ = server_.Start();
  host_ = "127.0.0.1:" + std::to_string(server_.port());
  for (std::string_view name : TestPageNames()) {
    std::string path(1, '/');
    Serve(path.append(name), TestPage(name, host_));
  }
  server_.On("/probe", fixture::Reply::Make(200, {"Content-Type: text/plain"}, "ok"));
  program_ = std::make_unique<Program>(toolkit_, FixtureProgramConfig(host_, server_.Url("/probe")));
  program_->CounterRegex = std::make_unique<RegexObject>();
  // The fake's loops wait for the program's workers, as a real loop would.
  Program* program = program_.get();
  toolkit_.awaitCalls = [program] { return program->workers.Running() > 0; };
  Serve(SharePath(), TestPage("share.html", host_));
  Serve(NoticePath(), TestPage("notice_current.html", host_));
  folder_ = fixture::MakeTempFolder();
  setenv("PLIMSAR_SETTINGS_FILE", (folder_ + "/settings").c_str(), 1);
}

// Stops the server and then removes the settings folder with an error_code, so a failed removal
// does not throw from the destructor.
ProgramOnFixture::~ProgramOnFixture() {
  unsetenv("PLIMSAR_SETTINGS_FILE");
  server_.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ProgramOnFixture::PageUrl(std::string_view name) const {
  return "http://" + host_ + "/" + std::string(name);
}

std::string ProgramOnFixture::SharePath() const { return UrlPath(program_->config.sharePageUrl); }
std::string ProgramOnFixture::NoticePath() const { return UrlPath(program_->config.updateNoticeUrl); }

void ProgramOnFixture::Serve(const std::string& path, std::string body) {
  server_.On(path, fixture::Reply::Make(200, {"Content-Type: text/html; charset=utf-8"}, std::move(body)));
}

// The query is cut off before comparing, e.g. "/youku.html?x=1" counts for "/youku.html".
int ProgramOnFixture::RequestsFor(std::string_view path) const {
  int count = 0;
  for (const fixture::Request& request : server_.Requests()) {
    std::string_view target = request.target;
    if (target.substr(0, target.find('?')) == path) ++count;
  }
  return count;
}

ui::FakeWindow& ProgramOnFixture::LoadMain(MainWindowHandlers handlers) {
  program_->handlers = std::move(handlers);
  // RunPending lets the reads started by the first activation arrive from the workers before
  // MainWindow is returned.
  LoadMainWindow(*program_);
  // The first activation's reads arrive from workers.
  toolkit_.RunPending();
  return *toolkit_.Find("MainWindow");
}

}  // namespace playtest

}  // namespace plimsar
