// The first-activation handling (update check, usage counter) and the hidden
// browser's document-ready handling in MainWindow on the fake toolkit, the
// notice and share pages on a fixture server.
#include "app/notices_handlers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/forms/forms.h"
#include "app/program.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "notices/usage_counter.h"
#include "tests/pages/program_on_fixture.h"
#include "tests/pages/test_pages.h"

namespace plimsar {

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
Text Gbk(std::string_view utf8) { return Utf8TextToAnsi(utf8); }

// The first-activation and document-ready handling as the program wires them.
MainWindowHandlers NoticeHandlers(Program& program) {
  MainWindowHandlers handlers = OwnHandlers(program);
  handlers.miniPlay = nullptr;
  return handlers;
}

// A notice page naming `version`, whose download paragraph holds `download`.
std::string Notice(std::string_view version, std::string_view download) {
  return "<html><body>\n<h2 class=\"title content-title\">" + std::string(version) +
         "</h2>\n<div class=\"content clearfix\"> <p>" + std::string(download) + "</p> </div>\n</body></html>\n";
}

struct UpdateCase {
  const char* what;
  std::string notice;  // served at the notice path; "@" stands for the server's host
  bool serve = true;   // false: nothing answers at the notice address
  int answer = ui::kIdNo;
  bool asked;
  std::string opened;  // what the shell is handed; empty: nothing
};

TEST(CheckForUpdate, AsksOnlyForAnotherVersionAndOpensOnlyWebAddresses) {
  const UpdateCase cases[] = {
      {"current version", "notice_current.html", true, ui::kIdYes, false, ""},
      {"newer version, No", "notice.html", true, ui::kIdNo, true, ""},
      {"newer version, Yes", "notice.html", true, ui::kIdYes, true, "http://@/download/Plimsar-4120.zip"},
      {"blank before the version", Notice(" 4119", "http://@/a.zip"), true, ui::kIdNo, true, ""},
      {"blank after the version", Notice("4119 ", "http://@/a.zip"), true, ui::kIdNo, true, ""},
      {"https address in capitals", Notice("5000", "HTTPS://@/b.zip"), true, ui::kIdYes, true, "HTTPS://@/b.zip"},
      // Mended: an empty version asks nothing.
      {"notice unreachable", "", false, ui::kIdYes, false, ""},
      {"no title markers", "<html><body>4120</body></html>", true, ui::kIdYes, false, ""},
      {"end marker only before the title", "</h2><h2 class=\"title content-title\">4120", true, ui::kIdYes, false,
       ""},
      {"empty title", Notice("", "http://@/a.zip"), true, ui::kIdYes, false, ""},
      // Mended: on Yes only an http or https address goes to the shell.
      {"no download paragraph", "<h2 class=\"title content-title\">4120</h2>", true, ui::kIdYes, true, ""},
      {"download is a program", Notice("4120", "C:\\Windows\\system32\\calc.exe"), true, ui::kIdYes, true, ""},
      {"download is a file address", Notice("4120", "file:///C:/x.exe"), true, ui::kIdYes, true, ""},
      {"download only mentions http", Notice("4120", "cmd /c http://@/a.zip"), true, ui::kIdYes, true, ""},
  };
  for (const UpdateCase& c : cases) {
    playtest::ProgramOnFixture program;
    ASSERT_TRUE(program.Started());
    auto withHost = [&](std::string s) {
      for (auto at = s.find('@'); at != std::string::npos; at = s.find('@', at + 1)) {
        s.replace(at, 1, program.host());
      }
      return s;
    };
    const std::string page = TestPage(c.notice, program.host());
    if (!c.serve) {
      program.state().config.updateNoticeUrl = "http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/n";
    } else {
      program.Serve(program.NoticePath(), page.empty() ? withHost(c.notice) : page);
    }
    program.toolkit().messageBoxAnswerer = [&](const Text&, const Text&, int) { return c.answer; };

    ui::FakeWindow& main = program.LoadMain(NoticeHandlers(program.state()));

    const auto& boxes = program.toolkit().MessageBoxes();
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, kUpdateQuestionText);
      EXPECT_EQ(boxes[0].title, kUpdateQuestionTitle);
      EXPECT_EQ(boxes[0].style, 36);
    }
    const bool accepted = !c.opened.empty();
    if (accepted) {
      ASSERT_EQ(program.toolkit().ShellOpens().size(), 1u) << c.what;
      EXPECT_EQ(program.toolkit().ShellOpens()[0], withHost(c.opened)) << c.what;
    } else {
      EXPECT_TRUE(program.toolkit().ShellOpens().empty()) << c.what;
    }
    EXPECT_EQ(program.RequestsFor(program.NoticePath()), !c.serve ? 0 : (c.asked && c.answer == ui::kIdYes ? 2 : 1))
        << c.what;
    // The destruction, when requested, waits until the whole handling is over:
    // the counter's caption reached the window while it existed.
    EXPECT_EQ(main.CaptionLog().size(), 1u) << c.what;
    EXPECT_EQ(main.Exists(), !accepted) << c.what;
    EXPECT_EQ(main.DestroyingCount(), accepted ? 1 : 0) << c.what;
    // The usage counter ran in every case.
    EXPECT_EQ(main.Caption(), Gbk(U8(u8"Plimsar 使用人数：12,345"))) << c.what;
    EXPECT_EQ(program.RequestsFor(program.SharePath()), 1) << c.what;
    EXPECT_TRUE(program.toolkit().Errors().empty()) << c.what;
  }
}

TEST(CheckForUpdate, SecondReadThatIsNotUtf8OpensNothing) {
  playtest::ProgramOnFixture program;
  ASSERT_TRUE(program.Started());
  // The first read decodes leniently and finds the version; the second, with a
  // byte that is not UTF-8, converts to nothing.
  std::atomic<int> reads = 0;
  const std::string good = Notice("4120", "http://" + program.host() + "/a.zip");
  // A path with no scripted reply, so that the handler answers it.
  program.state().config.updateNoticeUrl = program.server().Url("/changing-notice");
  program.server().SetHandler([&](const fixture::Request& request) {
    if (request.target != "/changing-notice") return fixture::Reply::Make(404, {}, "");
    return fixture::Reply::Make(200, {}, reads++ == 0 ? good : good + "\xFF");
  });
  program.toolkit().messageBoxAnswerer = [](const Text&, const Text&, int) { return ui::kIdYes; };
  ui::FakeWindow& main = program.LoadMain(NoticeHandlers(program.state()));
  program.toolkit().RunPending();
  EXPECT_EQ(reads.load(), 2);
  EXPECT_EQ(program.toolkit().MessageBoxes().size(), 1u);
  EXPECT_TRUE(program.toolkit().ShellOpens().empty());
  EXPECT_TRUE(main.Exists());
}

struct CountCase {
  const char* what;
  std::string share;    // served share page (UTF-8)
  std::string caption;  // expected caption (UTF-8)
};

TEST(ShowUsageCount, CaptionShowsTheCountAsCaptured) {
  const CountCase cases[] = {
      {"share page", "share.html", U8(u8"Plimsar 使用人数：12,345")},
      {"blanks kept", U8(u8"<span class=\"vcnt\"> 1 234 次浏览</span>"), U8(u8"Plimsar 使用人数： 1 234 ")},
      {"capital letters in the pattern's fixed part", U8(u8"<span class=\"VCNT\">7次浏览</span>"),
       U8(u8"Plimsar 使用人数：7")},
      {"no count", U8(u8"<span class=\"dcnt\">9次下载</span>"), U8(u8"Plimsar 使用人数：")},
      {"empty page", "", U8(u8"Plimsar 使用人数：")},
  };
  for (const CountCase& c : cases) {
    playtest::ProgramOnFixture program;
    ASSERT_TRUE(program.Started());
    const std::string page = TestPage(c.share, program.host());
    program.Serve(program.SharePath(), page.empty() ? c.share : page);
    ui::FakeWindow& main = program.LoadMain(NoticeHandlers(program.state()));
    EXPECT_EQ(main.Caption(), Gbk(c.caption)) << c.what;
    EXPECT_TRUE(main.Topmost()) << c.what;
    ASSERT_FALSE(main.TopmostLog().empty()) << c.what;
    EXPECT_TRUE(main.TopmostLog().back()) << c.what;
    EXPECT_FALSE(main.Form().topmost) << "the window starts without always-on-top";
  }
}

TEST(ShowUsageCount, UnreachableSharePageGivesThePrefixAlone) {
  playtest::ProgramOnFixture program;
  ASSERT_TRUE(program.Started());
  program.state().config.sharePageUrl = "http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/s/x";
  ui::FakeWindow& main = program.LoadMain(NoticeHandlers(program.state()));
  EXPECT_EQ(main.Caption(), Gbk(U8(u8"Plimsar 使用人数：")));
  EXPECT_TRUE(main.Topmost());
}

TEST(OnCounterPageReady, DuringTheQuestionShowsThePrefixUntilTheCountArrives) {
  playtest::ProgramOnFixture program;
  ASSERT_TRUE(program.Started());
  program.Serve(program.NoticePath(), TestPage("notice.html", program.host()));
  bool flagBefore = true;
  program.toolkit().messageBoxAnswerer = [&](const Text&, const Text&, int) {
    flagBefore = SettingExists(FirstRunFlag);
    // The hidden browser finishes the share page while the question is open.
    program.toolkit().DocumentReady(*program.state().MainWindow, kCounterBrowser);
    return ui::kIdNo;
  };
  ui::FakeWindow& main = program.LoadMain(NoticeHandlers(program.state()));
  EXPECT_FALSE(flagBefore);
  const Text prefix(kUsageCaptionPrefix);
  ASSERT_EQ(main.CaptionLog().size(), 2u);
  EXPECT_EQ(main.CaptionLog()[0], prefix);
  EXPECT_EQ(main.CaptionLog()[1], prefix + "12,345");
  EXPECT_EQ(ReadSetting(FirstRunFlag), Gbk(U8(u8"假")));

  // Later notifications repeat the last count and change nothing visible.
  EXPECT_TRUE(program.toolkit().DocumentReady(main, kCounterBrowser));
  EXPECT_TRUE(program.toolkit().DocumentReady(main, kCounterBrowser));
  EXPECT_EQ(main.Caption(), prefix + "12,345");
  EXPECT_EQ(ReadSetting(FirstRunFlag), Gbk(U8(u8"假")));
  EXPECT_EQ(program.RequestsFor(program.SharePath()), 1) << "no new fetch";
}

TEST(FirstActivation, AcceptedUpdateEndsTheProgramAfterTheCounter) {
  playtest::ProgramOnFixture program;
  ASSERT_TRUE(program.Started());
  program.Serve(program.NoticePath(), TestPage("notice.html", program.host()));
  program.toolkit().messageBoxAnswerer = [](const Text&, const Text&, int) { return ui::kIdYes; };
  Program& state = program.state();
  state.handlers = NoticeHandlers(state);
  int exitCode = -1;
  try {
    RunProgram(state);
  } catch (const ui::FakeExit& exit) {
    exitCode = exit.code;
  }
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(program.toolkit().ShellOpens().size(), 1u);
  EXPECT_EQ(program.toolkit().ShellOpens()[0], "http://" + program.host() + "/download/Plimsar-4120.zip");
  ui::FakeWindow* main = program.toolkit().Find("MainWindow");
  ASSERT_NE(main, nullptr);
  // A destroyed window takes no caption and no always-on-top: both were set
  // while it still existed, after the question.
  ASSERT_EQ(main->CaptionLog().size(), 1u);
  EXPECT_EQ(main->CaptionLog()[0], Gbk(U8(u8"Plimsar 使用人数：12,345")));
  EXPECT_EQ(main->TopmostLog(), std::vector<bool>{true});
  EXPECT_FALSE(main->Exists());
  EXPECT_EQ(main->DestroyingCount(), 1);
  EXPECT_EQ(ReadSetting(TutorialFlag), Gbk(U8(u8"开")));
  EXPECT_TRUE(program.toolkit().Errors().empty());
}

}  // namespace

}  // namespace plimsar
