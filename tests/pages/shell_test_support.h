// The test fixture of the shell tests: the fake toolkit, a fresh program on it,
// a fresh settings file, and the program's addresses on a loopback fixture
// server that answers the connectivity probe.
#ifndef PLIMSAR_TESTS_PAGES_SHELL_TEST_SUPPORT_H_
#define PLIMSAR_TESTS_PAGES_SHELL_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/config.h"
#include "app/program.h"
#include "app/startup.h"
#include "tests/http/fixture_server.h"
#include "ui/fake_toolkit.h"

namespace plimsar {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settingsFolder_ = fixture::MakeTempFolder();
    ::setenv("PLIMSAR_SETTINGS_FILE", (settingsFolder_ + "/settings").c_str(), 1);
    ASSERT_TRUE(server.Start());
    server.On("/", fixture::Reply::Make(200, {"Content-Type: text/html"}, "<html>portal</html>"));
    origin_ = "127.0.0.1:" + std::to_string(server.port());
    UseProbe(server.Url("/"));
    // The fake's loops wait for the program's workers, as a real loop would.
    toolkit.awaitCalls = [this] { return program.workers.Running() > 0; };
  }

  void TearDown() override {
    ::unsetenv("PLIMSAR_SETTINGS_FILE");
    std::error_code ignored;
    std::filesystem::remove_all(settingsFolder_, ignored);
  }

  // Points the connectivity probe at `url`, every other address at the server.
  void UseProbe(const std::string& url) { program.config = FixtureProgramConfig(origin_, url); }

  // Runs the whole program with `handlers` in MainWindow until it ends; its exit
  // code.
  int Run(MainWindowHandlers handlers = {}) {
    program.handlers = std::move(handlers);
    try {
      RunProgram(program);
    } catch (const ui::FakeExit& exit) {
      return exit.code;
    }
    ADD_FAILURE() << "RunProgram returned";
    return -1;
  }

  // MainWindow as the fake made it.
  ui::FakeWindow& Main() {
    ui::FakeWindow* main = toolkit.Find("MainWindow");
    if (main == nullptr) throw std::runtime_error("MainWindow was never loaded");
    return *main;
  }

  // How many times the probe address was requested.
  int ServedProbes() const {
    int n = 0;
    for (const fixture::Request& r : server.Requests()) n += r.target == "/" ? 1 : 0;
    return n;
  }

  fixture::Server server;
  ui::FakeToolkit toolkit;
  Program program{toolkit};

 private:
  std::string settingsFolder_;
  std::string origin_;
};

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_PAGES_SHELL_TEST_SUPPORT_H_
