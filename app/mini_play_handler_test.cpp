// MiniPlay in MainWindow on the fake toolkit, the pages on a fixture server.
#include "app/mini_play_handler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/forms/forms.h"
#include "app/program.h"
#include "app/settings_store.h"
#include "tests/pages/program_on_fixture.h"

namespace plimsar {

namespace {

// UTF-8 bytes of a u8 literal.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Fixture pages are UTF-8; the program's texts are code page 936.
Text Gbk(std::string_view utf8) { return Utf8TextToAnsi(utf8); }

class MiniPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Started());
    // The program's own mini play, as a new program wires it; nothing at the
    // first activation.
    MainWindowHandlers handlers = program.state().handlers;
    handlers.firstActivation = nullptr;
    handlers.counterPageReady = nullptr;
    main = &program.LoadMain(std::move(handlers));
    ASSERT_TRUE(main->Exists());
    player = main->Find(kPlayerBrowser);
    ASSERT_NE(player, nullptr);
    // The rules of this test alone: no user's file, no shipped file.
    rulesFolder = fixture::MakeTempFolder();
    rulesFile = rulesFolder + "/rules.toml";
    program.state().ruleFiles = RuleFiles({{rulesFile, Text("rules.toml")}});
  }

  // Writes the user's rules file.
  void WriteRules(const std::string& utf8) { std::ofstream(rulesFile, std::ios::binary) << utf8; }

  // Types `address` into the address box and presses the mini-play button.
  void Play(const std::string& address) {
    main->Find(kAddressBox)->SetText(address);
    ASSERT_TRUE(program.toolkit().Click(*main, kMiniPlayButton));
  }

  playtest::ProgramOnFixture program;
  ui::FakeWindow* main = nullptr;
  ui::FakeControl* player = nullptr;
  std::string rulesFolder;
  std::string rulesFile;
};

TEST_F(MiniPlayTest, PlaysTheFirstRuleThatFindsSomething) {
  struct Case {
    const char* page;
    std::string player;  // "@" stands for the fixture server's host
  };
  const Case cases[] = {
      {"youku.html", "http://@/player.php/sid/XNjQ1MjM0NTY4/v.swf"},
      {"tudou.html", "http://@/v/Xk3vB9_qLmA/v.swf"},
      // The third site's value is taken verbatim, character references and all.
      {"letv.html", "http://@/player/swfPlayer.swf?id=1794216&amp;vid=1794216&amp"},
      // Both a first-site and a third-site value: the first site wins.
      {"youku_and_letv.html", "http://@/player.php/sid/XMTIzNDU2/v.swf"},
      // An empty first match of rule 1 does not count, not even with a later
      // non-empty one: rule 3 plays.
      {"youku_empty_group.html", "http://@/player/swfPlayer.swf?id=77&amp"},
      // Fixed parts in capitals still match; the built address keeps the rule's
      // own "http://" and "swf" around the page's letters.
      {"youku_capitals.html", "http://@/Player.php/sid/XAbCdE/V.swf"},
  };
  for (const Case& c : cases) {
    std::string expected = c.player;
    expected.replace(expected.find('@'), 1, program.host());
    const std::string address = program.PageUrl(c.page);
    const int before = program.RequestsFor(std::string("/") + c.page);
    Play(address);
    EXPECT_EQ(player->Address(), expected) << c.page;
    EXPECT_EQ(player->Navigations().back(), expected) << c.page;
    EXPECT_EQ(program.RequestsFor(std::string("/") + c.page), before + 1) << c.page;
    EXPECT_EQ(main->Find(kAddressBox)->GetText(), address) << "the address box is left as typed";
    EXPECT_TRUE(main->Visible());
  }
  EXPECT_TRUE(program.toolkit().MessageBoxes().empty());
  EXPECT_EQ(program.toolkit().Find("TutorialWindow"), nullptr);
  EXPECT_TRUE(program.toolkit().Errors().empty());
}

TEST_F(MiniPlayTest, AddressBoxIsFetchedAsTyped) {
  // No trimming: the blank goes to the server as part of the path.
  Play(program.PageUrl("youku.html") + "?q=a b");
  const auto requests = program.server().Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.back().target.find("/youku.html?q=a"), std::string::npos);
}

struct NoMatchCase {
  const char* what;
  std::string address;                  // "@" stands for the server's host
  std::optional<std::string> flag;      // TutorialFlag before (UTF-8); nullopt: missing
  bool warning;                         // true: the warning box; false: the tutorial
};

TEST_F(MiniPlayTest, UnrecognisedAddressGivesTutorialOrWarning) {
  const NoMatchCase cases[] = {
      {"other site, very first run", "http://@/other_site.html", std::nullopt, false},
      {"value broken over two lines", "http://@/youku_broken_line.html", U8(u8"开"), false},
      {"tutorial already shown", "http://@/other_site.html", U8(u8"关"), true},
      {"flag with a trailing blank", "http://@/other_site.html", U8(u8"关 "), false},
      {"empty address box", "", U8(u8"关"), true},
      {"empty address box, tutorial not shown", "", U8(u8"开"), false},
      {"nothing listens", "http://127.0.0.1:" + std::to_string(fixture::UnusedPort()) + "/v.html", U8(u8"开"),
       false},
      {"error page", "http://@/missing.html", U8(u8"关"), true},
      {"third-site value that is a file: address", "http://@/letv_file.html", U8(u8"开"), false},
      {"file: address again, tutorial shown", "http://@/letv_file.html", U8(u8"关"), true},
  };
  int tutorials = 0;
  for (const NoMatchCase& c : cases) {
    std::string address = c.address;
    if (auto at = address.find('@'); at != std::string::npos) address.replace(at, 1, program.host());
    if (c.flag) WriteSetting(TutorialFlag, Gbk(*c.flag));
    const Text playerBefore = player->Address();
    const size_t boxesBefore = program.toolkit().MessageBoxes().size();
    const size_t topmostBefore = main->TopmostLog().size();

    bool hiddenDuringTutorial = false;
    program.toolkit().dialogHook = [&](ui::FakeWindow& dialog) {
      hiddenDuringTutorial = !main->Visible();
      program.toolkit().Click(dialog, "按钮2");  // "我 知 道 了"
    };
    bool topmostDuringBox = true;
    program.toolkit().messageBoxAnswerer = [&](const Text&, const Text&, int) {
      topmostDuringBox = main->Topmost();
      return ui::kIdOk;
    };
    if (!c.flag) {
      ASSERT_FALSE(SettingExists(TutorialFlag)) << c.what;
    }

    Play(address);

    EXPECT_EQ(player->Address(), playerBefore) << c.what;
    EXPECT_TRUE(main->Visible()) << c.what;
    const auto& boxes = program.toolkit().MessageBoxes();
    if (c.warning) {
      ASSERT_EQ(boxes.size(), boxesBefore + 1) << c.what;
      EXPECT_EQ(boxes.back().text, kWrongAddressText);
      EXPECT_EQ(boxes.back().title, kWrongAddressTitle);
      EXPECT_EQ(boxes.back().style, 48);
      EXPECT_FALSE(topmostDuringBox) << c.what;
      ASSERT_EQ(main->TopmostLog().size(), topmostBefore + 2) << c.what;
      EXPECT_FALSE(main->TopmostLog()[topmostBefore]);
      EXPECT_TRUE(main->TopmostLog()[topmostBefore + 1]);
      EXPECT_TRUE(main->Topmost());
    } else {
      ++tutorials;
      EXPECT_EQ(boxes.size(), boxesBefore) << c.what;
      EXPECT_TRUE(hiddenDuringTutorial) << c.what;
      ASSERT_NE(program.state().TutorialWindow, nullptr) << c.what;
      EXPECT_FALSE(program.state().TutorialWindow->Exists()) << c.what;
      EXPECT_EQ(ReadSetting(TutorialFlag), kTutorialShown) << c.what;
      EXPECT_EQ(main->TopmostLog().size(), topmostBefore) << c.what;
    }
  }
  int loaded = 0;
  for (ui::FakeWindow* window : program.toolkit().Windows()) loaded += window->Name() == "TutorialWindow";
  EXPECT_EQ(loaded, tutorials);
  EXPECT_TRUE(program.toolkit().Errors().empty());
}

TEST_F(MiniPlayTest, TutorialOnceThenWarningInOneRun) {
  ASSERT_FALSE(SettingExists(TutorialFlag));
  int dialogs = 0;
  program.toolkit().dialogHook = [&](ui::FakeWindow& dialog) {
    ++dialogs;
    program.toolkit().Click(dialog, "按钮1");  // "观看视频教程"
  };
  Play(program.PageUrl("other_site.html"));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(player->Address(), program.state().config.tutorialVideoUrl);
  EXPECT_FALSE(main->Find(kSearchBar)->Visible());
  EXPECT_TRUE(main->Visible());
  EXPECT_TRUE(program.toolkit().MessageBoxes().empty());

  ASSERT_TRUE(program.toolkit().PressKey(122));  // F11 brings the search bar back
  Play(program.PageUrl("other_site.html"));
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(program.toolkit().MessageBoxes().size(), 1u);
  EXPECT_EQ(program.toolkit().MessageBoxes()[0].text, kWrongAddressText);

  // Enter in the address box runs it too.
  ASSERT_TRUE(program.toolkit().KeyDown(*main, kAddressBox, 13));
  EXPECT_EQ(program.toolkit().MessageBoxes().size(), 2u);
}

TEST_F(MiniPlayTest, UserRulesPlayAfterTheBuiltInsWithTheirReferer) {
  program.Serve("/og.html", "<meta property=\"og:video\" content=\"http://" + program.host() + "/embed/og1\">");
  WriteRules(U8(u8R"toml([[rule]]
name = "页面规则"
page = '<meta property="og:video" content="(http[^"]+)"'
player = '$1'

[[rule]]
name = "address rule"
address = '/watch/(\d+)$'
player = 'https://player.example/e/$1'
referer = 'https://site.example/'
)toml"));
  struct Case {
    std::string address;
    std::string player;
    std::string referer;
  };
  const Case cases[] = {
      {program.PageUrl("og.html"), "http://" + program.host() + "/embed/og1", ""},
      {program.PageUrl("watch/42"), "https://player.example/e/42", "https://site.example/"},
      // A built-in match wins over every user rule.
      {program.PageUrl("youku.html"), "http://" + program.host() + "/player.php/sid/XNjQ1MjM0NTY4/v.swf", ""},
  };
  for (const Case& c : cases) {
    const int before = static_cast<int>(program.server().Requests().size());
    Play(c.address);
    EXPECT_EQ(player->Address(), c.player) << c.address;
    EXPECT_EQ(player->Referer(), c.referer) << c.address;
    // The page is fetched once, address rules included.
    EXPECT_EQ(static_cast<int>(program.server().Requests().size()), before + 1) << c.address;
  }
  EXPECT_TRUE(program.toolkit().MessageBoxes().empty());
}

TEST_F(MiniPlayTest, BrokenRulesFileIsSaidOnceAndTheRestStillPlays) {
  const std::string broken = "[[rule]]\nname = 'a'\naddress = '/watch/(\\d+)$'\nplayer = 'https://p/$1'\n\n"
                             "[[rule]]\nname = 'b'\npage = 'x(('\nplayer = '$1'\n";
  WriteRules(broken);
  Play(program.PageUrl("watch/7"));
  EXPECT_EQ(player->Address(), "https://p/7");
  ASSERT_EQ(program.toolkit().MessageBoxes().size(), 1u);
  const auto& box = program.toolkit().MessageBoxes()[0];
  EXPECT_NE(box.text.find("rules.toml"), Text::npos) << box.text;
  EXPECT_NE(box.text.find("第 8 行"), Text::npos) << box.text;
  EXPECT_EQ(box.title, kRuleFileMistakeTitle);

  Play(program.PageUrl("tudou.html"));
  EXPECT_EQ(player->Address(), "http://" + program.host() + "/v/Xk3vB9_qLmA/v.swf");
  EXPECT_EQ(program.toolkit().MessageBoxes().size(), 1u) << "said once while the file stays as it is";
  std::ifstream in(rulesFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), broken);
}

// Page work held back per address until the test lets it go: it stands for a
// slow server, so the test can act while a mini play is pending.
class HeldPageWork {
 public:
  // The page work: answers "player:<address>", or nothing for an address
  // ending in "unknown", once Release(address) has been called.
  MiniPlayPageWork Work() {
    return [this](const Text& address) {
      std::unique_lock<std::mutex> lock(mutex_);
      started_.insert(address);
      changed_.notify_all();
      changed_.wait(lock, [&] { return Released(address); });
      PlayOutcome outcome;
      if (address.size() < 7 || address.substr(address.size() - 7) != "unknown")
        outcome.playerAddress = Text("player:" + address);
      return outcome;
    };
  }
  // Waits until the work for `address` has started.
  void AwaitStart(const Text& address) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_.count(address) > 0; });
  }
  void Release(const Text& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.insert(address);
    changed_.notify_all();
  }
  // Lets every piece of work go, now and later.
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    all_ = true;
    changed_.notify_all();
  }

 private:
  bool Released(const Text& address) { return all_ || released_.count(address) > 0; }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<Text> started_, released_;
  bool all_ = false;
};

class PendingMiniPlayTest : public MiniPlayTest {
 protected:
  void SetUp() override {
    MiniPlayTest::SetUp();
    program.state().miniPlayPageWork = held.Work();
    // The loops do not wait for held work: the test acts while it is pending.
    program.toolkit().awaitCalls = nullptr;
    program.toolkit().dialogHook = [&](ui::FakeWindow& dialog) {
      ++tutorials;
      program.toolkit().Click(dialog, "按钮2");
    };
  }
  // The held work goes before the program: its workers end first.
  void TearDown() override {
    held.ReleaseAll();
    while (program.state().workers.Running() > 0) std::this_thread::yield();
  }

  // Lets the work for `address` go and runs the GUI thread until its result
  // has been handled (used or dropped).
  void Arrive(const Text& address) {
    const int running = program.state().workers.Running();
    held.Release(address);
    // A worker posts its result before it counts as finished.
    while (program.state().workers.Running() >= running) std::this_thread::yield();
    program.toolkit().RunPending();
  }

  HeldPageWork held;
  int tutorials = 0;
};

TEST_F(PendingMiniPlayTest, ANewPlayReplacesThePendingOneAndEscAbandonsIt) {
  struct Case {
    const char* what;
    bool escape;         // Esc after the first play
    bool second;         // a second play of "b" before the first's result
    const char* player;  // what the player shows at the end; "" for its start address
  };
  const Case cases[] = {
      {"the first play alone plays", false, false, "player:a"},
      {"a second play replaces the first", false, true, "player:b"},
      {"Esc abandons the play", true, false, ""},
      {"after Esc the next play plays at once", true, true, "player:b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text start = player->Address();
    const std::string first = std::string(c.what) + " a";
    Play(first);
    held.AwaitStart(first);
    EXPECT_TRUE(program.state().miniPlay.pending);
    // The GUI thread goes on while the page work runs: F11 acts at once.
    ASSERT_TRUE(program.toolkit().PressKey(122));
    EXPECT_FALSE(main->Find(kSearchBar)->Visible());
    ASSERT_TRUE(program.toolkit().PressKey(122));
    if (c.escape) {
      ASSERT_TRUE(program.toolkit().Type(27));
      EXPECT_FALSE(program.state().miniPlay.pending);
      EXPECT_TRUE(main->Exists()) << "Esc closes nothing";
    }
    const std::string second = std::string(c.what) + " b";
    if (c.second) {
      Play(second);
      held.AwaitStart(second);
      Arrive(second);
    }
    Arrive(first);
    std::string expected = c.player;
    if (expected == "player:a") expected = "player:" + first;
    if (expected == "player:b") expected = "player:" + second;
    EXPECT_EQ(player->Address(), expected.empty() ? start : Text(expected));
    EXPECT_FALSE(program.state().miniPlay.pending);
  }
  // Nothing ever followed from a dropped result.
  EXPECT_EQ(tutorials, 0);
  EXPECT_TRUE(program.toolkit().MessageBoxes().empty());
  EXPECT_TRUE(program.toolkit().Errors().empty());
}

TEST_F(PendingMiniPlayTest, AnAbandonedUnknownPageOpensNoTutorialButTheNextOneDoes) {
  Play("first unknown");
  held.AwaitStart("first unknown");
  ASSERT_TRUE(program.toolkit().Type(27));
  Arrive("first unknown");
  EXPECT_EQ(tutorials, 0);
  EXPECT_TRUE(main->Visible());

  Play("second unknown");
  held.AwaitStart("second unknown");
  Arrive("second unknown");
  EXPECT_EQ(tutorials, 1);
  EXPECT_EQ(ReadSetting(TutorialFlag), kTutorialShown);
}

}  // namespace

}  // namespace plimsar
