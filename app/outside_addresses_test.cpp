// Addresses from outside on the whole program (fake toolkit, probe on a
// fixture server): when they play, what waits, and the link a drop carries.
#include "app/outside_addresses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/forms/forms.h"
#include "tests/pages/shell_test_support.h"

namespace plimsar {

namespace {

// Each test gets a fresh program from ShellTest; the members below collect what every mini play
// saw, in order.
class OutsideAddressTest : public ShellTest {
 protected:
  // Handlers whose mini play records the address box's text, and the moment:
  // whether start-up's first activation had run.
  MainWindowHandlers Recording() {
    MainWindowHandlers hooks;
    // Only marks that activation ran; it creates no UpdateRegex, so it holds no address back
    // itself.
    hooks.firstActivation = [this] { activated = true; };
    hooks.miniPlay = [this] {
      // Read at play time: PlayWaiting puts the address into this box just before calling the
      // handler.
      plays.push_back(Main().Find(kAddressBox)->GetText());
      // Indexed like plays, so entry i tells whether play i came after activation.
      playedAfterActivation.push_back(activated);
      // Runs inside the play, while outside.playing is set, so addresses taken here wait.
      if (onPlay) onPlay();
    };
    return hooks;
  }

  std::vector<Text> plays;
  std::vector<bool> playedAfterActivation;
  bool activated = false;
  std::function<void()> onPlay;
};

TEST_F(OutsideAddressTest, CommandLineAddressPlaysOnceStartUpIsDone) {
  TakeOutsideAddress(program, "http://127.0.0.1/视频.html", false);
  // Closing MainWindow ends Run; the command-line address must have played before that.
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(Recording()), 0);
  EXPECT_EQ(plays, std::vector<Text>{"http://127.0.0.1/视频.html"});
  EXPECT_EQ(playedAfterActivation, std::vector<bool>{true});
  // Taken with toFront false, so nothing is brought forward.
  EXPECT_EQ(Main().BroughtToFrontCount(), 0);
  EXPECT_TRUE(toolkit.Errors().empty()) << toolkit.Errors().front();
}

TEST_F(OutsideAddressTest, CommandLineAddressWaitsForTheUpdateCheckStillRunningOnItsWorker) {
  // The first activation's update check and usage count finish after the
  // activation handler has returned, as the program's own do.
  bool countShown = false;
  MainWindowHandlers hooks = Recording();
  hooks.firstActivation = [&] {
    activated = true;
    // A set UpdateRegex keeps MainWindowFree false after this handler returns, as the worker's
    // read would.
    program.UpdateRegex = std::make_unique<RegexObject>();
    toolkit.Script([&] {
      EXPECT_TRUE(plays.empty()) << "played while the update check was still running";
      countShown = true;
      program.UpdateRegex.reset();
      // Same order as the GUI callback: release first, then play what waited.
      PlayWaitingAddress(program);
    });
    toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  };
  TakeOutsideAddress(program, "http://127.0.0.1/later.html", false);
  EXPECT_EQ(Run(hooks), 0);
  EXPECT_TRUE(countShown);
  EXPECT_EQ(plays, std::vector<Text>{"http://127.0.0.1/later.html"});
}

TEST_F(OutsideAddressTest, NoAddressPlaysNothing) {
  TakeOutsideAddress(program, "", false);
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(Recording()), 0);
  EXPECT_TRUE(plays.empty());
}

TEST_F(OutsideAddressTest, HandedAddressPlaysAtOnceAndBringsTheWindowToTheFront) {
  toolkit.Script([&] { TakeOutsideAddress(program, "http://a/", true); });
  // Still brings the window forward, giving the count of two, but plays nothing.
  toolkit.Script([&] { TakeOutsideAddress(program, "", true); });  // a later start without an address
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(Recording()), 0);
  EXPECT_EQ(plays, std::vector<Text>{"http://a/"});
  EXPECT_EQ(Main().BroughtToFrontCount(), 2);
}

TEST_F(OutsideAddressTest, AddressesWaitForTheBoxOfARunningPlayTheLatestWinning) {
  // The first play shows a box (as the warning box does); two starts hand
  // over while it is open.
  onPlay = [&] {
    // Only the first play shows the box; the third play returns at once.
    if (plays.size() != 1) return;
    toolkit.messageBoxAnswerer = [&](const Text&, const Text&, int) {
      // The box is open inside a running play, so both addresses wait; the third overwrites the
      // second.
      TakeOutsideAddress(program, "http://second/", true);
      TakeOutsideAddress(program, "http://third/", true);
      EXPECT_EQ(plays.size(), 1u) << "an address played while the box was open";
      return ui::kIdOk;
    };
    toolkit.ShowMessageBox("box", "title", 48);
  };
  toolkit.Script([&] {
    Main().Find(kAddressBox)->SetText("http://first/");
    toolkit.Click(*program.MainWindow, kMiniPlayButton);
  });
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(Recording()), 0);
  // The second never plays: one waiting slot holds only the latest address.
  EXPECT_EQ(plays, (std::vector<Text>{"http://first/", "http://third/"}));
}

TEST_F(OutsideAddressTest, DroppedLinkPlays) {
  // The comment line is skipped for a uri list and the trailing CR is trimmed as a blank.
  toolkit.Script([&] { EXPECT_TRUE(toolkit.Drop(*program.MainWindow, "# from a browser\r\nhttp://d/1\r\n", true)); });
  toolkit.Script([&] { EXPECT_TRUE(toolkit.Drop(*program.MainWindow, "  http://d/2 \n", false)); });
  // Every line is blank, so LinkOfDrop is empty and nothing plays.
  toolkit.Script([&] { EXPECT_TRUE(toolkit.Drop(*program.MainWindow, "\n \n", false)); });  // nothing to play
  toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
  EXPECT_EQ(Run(Recording()), 0);
  EXPECT_EQ(plays, (std::vector<Text>{"http://d/1", "http://d/2"}));
  EXPECT_EQ(Main().BroughtToFrontCount(), 0);
}

TEST(LinkOfDropTest, TakesTheFirstLinkOfEachKindOfDrop) {
  struct Case {
    const char* dropped;
    bool uriList;
    const char* link;
  };
  const Case cases[] = {
      {"http://a/b", true, "http://a/b"},
      {"http://a/b\r\nhttp://c/d\r\n", true, "http://a/b"},
      {"#comment\r\nhttp://a/b\r\n", true, "http://a/b"},
      {"#only a comment\r\n", true, ""},
      {"\r\n  http://a/b  \r\n", true, "http://a/b"},
      {"#not a comment in text", false, "#not a comment in text"},
      {"  v.youku.com/v_show/id_X.html\t", false, "v.youku.com/v_show/id_X.html"},
      {"\n\nsecond line\nthird", false, "second line"},
      {"", false, ""},
      {" \t\r\n", false, ""},
      {"http://127.0.0.1/视频.html", false, "http://127.0.0.1/视频.html"},
  };
  for (const Case& c : cases) {
    // The dropped text labels a failure, since cases differ only there.
    EXPECT_EQ(LinkOfDrop(c.dropped, c.uriList), c.link) << c.dropped;
  }
}

}  // namespace

}  // namespace plimsar
