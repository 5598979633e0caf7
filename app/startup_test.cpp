// Start-up and shutdown of the program on the fake toolkit, with the
// connectivity probe and the share page on a loopback fixture server.
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "app/settings_store.h"
#include "tests/pages/shell_test_support.h"

namespace plimsar {

namespace {

TEST_F(ShellTest, StartsInOrderAndEndsWithTheWindow) {
  int activations = 0;
  MainWindowHandlers hooks;
  hooks.firstActivation = [&] {
    ++activations;
    // Everything start-up does before the loop has happened by now.
    EXPECT_EQ(toolkit.OleDepth(), 1);
    ASSERT_NE(program.CounterRegex, nullptr);
    ASSERT_NE(program.MainWindow, nullptr);
    EXPECT_TRUE(program.MainWindow->Visible());
    EXPECT_EQ(program.SearchBarHotkeyId, 33001);
    EXPECT_EQ(program.TitleBarHotkeyId, 33002);
    EXPECT_EQ(Main().Find("超文本浏览框2")->Address(), program.config.sharePageUrl);
    EXPECT_EQ(Main().Find("超文本浏览框1")->Width(), Main().ClientWidth());
    EXPECT_EQ(ServedProbes(), 1);
  };
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(hooks), 0);
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(program.MainWindow->Exists());
  EXPECT_EQ(program.CounterRegex, nullptr);  // the exit step ran
  EXPECT_EQ(toolkit.OleDepth(), 0);
  EXPECT_EQ(ReadSetting(TutorialFlag), "开");
  EXPECT_TRUE(toolkit.MessageBoxes().empty());
  EXPECT_TRUE(toolkit.Errors().empty()) << toolkit.Errors().front();
}

TEST_F(ShellTest, MainWindowIsCentredWithItsForm) {
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(), 0);
  ui::FakeWindow& main = Main();
  EXPECT_EQ(main.OuterLeft(), (ui::FakeToolkit::kScreenWidth - 685) / 2);
  EXPECT_EQ(main.OuterTop(), (ui::FakeToolkit::kScreenHeight - 485) / 2);
  EXPECT_EQ(main.OuterWidth(), 685);
  EXPECT_EQ(main.OuterHeight(), 485);
  EXPECT_EQ(main.Caption(), "Plimsar");
  EXPECT_EQ(main.Form().border, ui::Border::kNormalResizable);
  EXPECT_FALSE(main.Form().topmost);
  // The player started on the tutorial video, and nothing else navigated it.
  EXPECT_EQ(main.Find("超文本浏览框1")->Navigations(), std::vector<Text>{program.config.tutorialVideoUrl});
  // The search bar is a drag handle, the edit box and button are not.
  EXPECT_TRUE(main.IsDragHandle("分组框1"));
  EXPECT_TRUE(main.IsDragHandle("标签2"));
  EXPECT_FALSE(main.IsDragHandle("编辑框1"));
  EXPECT_FALSE(main.IsDragHandle("超级按钮1"));
}

TEST_F(ShellTest, OfflineShowsOnlyTheBoxAndEndsWithZero) {
  UseProbe("http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/");
  bool activated = false;
  MainWindowHandlers hooks;
  hooks.firstActivation = [&] { activated = true; };
  EXPECT_EQ(Run(hooks), 0);
  ASSERT_EQ(toolkit.MessageBoxes().size(), 1u);
  EXPECT_EQ(toolkit.MessageBoxes()[0].text, "未检测到网络…");
  EXPECT_EQ(toolkit.MessageBoxes()[0].title, "无网络：");
  EXPECT_EQ(toolkit.MessageBoxes()[0].style, 16);
  EXPECT_FALSE(activated);
  EXPECT_EQ(Main().FirstActivatedCount(), 0);
  EXPECT_FALSE(Main().Visible());
  EXPECT_TRUE(toolkit.Hotkeys().empty());
  EXPECT_TRUE(Main().Find("超文本浏览框2")->Navigations().empty());
  EXPECT_EQ(program.CounterRegex, nullptr);
  EXPECT_EQ(toolkit.OleDepth(), 0);
  EXPECT_FALSE(SettingExists(FirstRunFlag));
  EXPECT_FALSE(SettingExists(TutorialFlag));  // the window was never destroyed
}

TEST_F(ShellTest, ProbeAnsweringWithAnErrorStillCountsAsOnline) {
  server.On("/", fixture::Reply::Make(500, {}, "down"));
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(toolkit.MessageBoxes().empty());
  EXPECT_EQ(ServedProbes(), 1);
}

TEST_F(ShellTest, NoFirstRunVisitOnceTheFlagExists) {
  WriteSetting(FirstRunFlag, "假");
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Main().Find("超文本浏览框2")->Navigations().empty());
  EXPECT_EQ(program.SearchBarHotkeyId, 33001);
}

TEST_F(ShellTest, DestructionRequestedDuringFirstActivationEndsTheProgramAfterIt) {
  bool after = false;
  MainWindowHandlers hooks;
  hooks.firstActivation = [&] {
    program.MainWindow->RequestDestroy();
    // The request is queued: the handling goes on with the window alive.
    EXPECT_TRUE(program.MainWindow->Exists());
    after = true;
  };
  EXPECT_EQ(Run(hooks), 0);
  EXPECT_TRUE(after);
  EXPECT_FALSE(program.MainWindow->Exists());
  EXPECT_EQ(Main().DestroyingCount(), 1);
  EXPECT_EQ(ReadSetting(TutorialFlag), "开");
  EXPECT_TRUE(toolkit.Errors().empty());
}

TEST_F(ShellTest, NoLoopWhenTheWindowIsGoneBeforeIt) {
  MainWindowHandlers hooks;
  // The user closes the window while start-up still runs: no quit message is
  // posted yet, so a loop would wait for ever.
  hooks.firstActivation = [&] { toolkit.Close(*program.MainWindow); };
  EXPECT_EQ(Run(hooks), 0);
  EXPECT_FALSE(toolkit.QuitPosted());
  EXPECT_EQ(Main().DestroyingCount(), 1);
  EXPECT_EQ(program.CounterRegex, nullptr);
  EXPECT_TRUE(toolkit.Errors().empty()) << toolkit.Errors().front();
}

TEST_F(ShellTest, EndProgramRunsTheExitStepOnce) {
  MainWindowHandlers hooks;
  hooks.firstActivation = [&] { EndProgram(program, 3); };
  EXPECT_EQ(Run(hooks), 3);
  EXPECT_EQ(program.CounterRegex, nullptr);
  EXPECT_EQ(toolkit.OleDepth(), 0);
  EXPECT_TRUE(toolkit.Errors().empty());
}

TEST_F(ShellTest, EveryProgramStartsFromNothing) {
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(), 0);
  // A second program in the same process, on a toolkit of its own: nothing of
  // the first run carries over.
  ui::FakeToolkit otherToolkit;
  Program other(otherToolkit, program.config);
  EXPECT_EQ(other.MainWindow, nullptr);
  EXPECT_EQ(other.CounterRegex, nullptr);
  EXPECT_EQ(other.SearchBarHotkeyId, 0);
  other.handlers = {};
  otherToolkit.Script([&] { otherToolkit.Close(*other.MainWindow); });
  int exitCode = -1;
  try {
    RunProgram(other);
  } catch (const ui::FakeExit& exit) {
    exitCode = exit.code;
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(other.SearchBarHotkeyId, 33001);
  EXPECT_EQ(other.TitleBarHotkeyId, 33002);
  ASSERT_EQ(otherToolkit.Hotkeys().size(), 2u);
  EXPECT_EQ(otherToolkit.Hotkeys()[0].id, 33001);
  EXPECT_NE(other.MainWindow, program.MainWindow);
  EXPECT_EQ(program.SearchBarHotkeyId, 33001);
}

TEST_F(ShellTest, DocumentReadyOfTheHiddenBrowserReachesItsHandler) {
  int ready = 0;
  MainWindowHandlers hooks;
  hooks.counterPageReady = [&] { ++ready; };
  toolkit.Script([&] { toolkit.DocumentReady(*program.MainWindow, "超文本浏览框1"); });
  toolkit.Script([&] { toolkit.DocumentReady(*program.MainWindow, "超文本浏览框2"); });
  toolkit.Script([&] { toolkit.DocumentReady(*program.MainWindow, "超文本浏览框2"); });
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(hooks), 0);
  EXPECT_EQ(ready, 2);
}

}  // namespace

}  // namespace plimsar
