// MainWindow's handlers: hotkeys, layout, keys in the address box, closing.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/program.h"
#include "app/settings_store.h"
#include "tests/pages/shell_test_support.h"

namespace plimsar {

namespace {

// Runs `steps` as the user's actions once the program is up, then closes
// MainWindow; expects the program to end with 0.
class MainWindowTest : public ShellTest {
 protected:
  // Queues the given steps and then a close of MainWindow on the fake toolkit's script, so the
  // close runs only after every step; Run starts the program with the given handlers and returns
  // its exit code.
  void RunWith(std::function<void()> steps, MainWindowHandlers hooks = {}) {
    toolkit.Script(std::move(steps));
    toolkit.Script([&] { toolkit.Close(*program.MainWindow); });
    EXPECT_EQ(Run(std::move(hooks)), 0);
    // The message after << is built only when the check fails, so front() is reached only when at
    // least one error was recorded.
    EXPECT_TRUE(toolkit.Errors().empty()) << toolkit.Errors().front();
  }
  // The control F11 shows and hides; it is looked up afresh on each call.
  ui::FakeControl& Bar() { return *Main().Find("分组框1"); }
};

// One registration scenario: which of F11 (virtual key 122) and F10 (121) the toolkit refuses, and
// the hotkey ids the program is then expected to store, 0 for a refused key.
struct HotkeyCase {
  bool refuseF11;
  bool refuseF10;
  int searchBarId;
  int titleBarId;
};

class HotkeyRegistrationTest : public MainWindowTest, public ::testing::WithParamInterface<HotkeyCase> {};

// The ids are taken in order whether or not the registration succeeds: with F11 refused, F10 still
// gets 33002, not 33001.
TEST_P(HotkeyRegistrationTest, IdsCountFrom33001AlsoOnFailure) {
  const HotkeyCase c = GetParam();
  if (c.refuseF11) toolkit.RefuseHotkey(122);
  if (c.refuseF10) toolkit.RefuseHotkey(121);
  // Start values match what a refused key leaves behind, so each check only passes for an accepted
  // key if the press really acted.
  bool barAfterF11 = true;
  ui::Border borderAfterF10 = ui::Border::kNormalResizable;
  RunWith([&] {
    toolkit.PressKey(122);
    barAfterF11 = Bar().Visible();
    toolkit.PressKey(121);
    borderAfterF10 = Main().GetBorder();
  });
  EXPECT_EQ(program.SearchBarHotkeyId, c.searchBarId);
  EXPECT_EQ(program.TitleBarHotkeyId, c.titleBarId);
  // The toolkit logs every registration attempt, refused ones included, so there are two entries
  // in all four cases.
  ASSERT_EQ(toolkit.Hotkeys().size(), 2u);
  EXPECT_EQ(toolkit.Hotkeys()[0].id, 33001);
  EXPECT_EQ(toolkit.Hotkeys()[0].virtualKey, 122u);
  EXPECT_EQ(toolkit.Hotkeys()[0].modifiers, 0u);
  EXPECT_EQ(toolkit.Hotkeys()[1].id, 33002);
  EXPECT_EQ(toolkit.Hotkeys()[1].virtualKey, 121u);
  // A refused key does nothing; an accepted one acts at once.
  EXPECT_EQ(barAfterF11, c.refuseF11);
  EXPECT_EQ(borderAfterF10, c.refuseF10 ? ui::Border::kNormalResizable : ui::Border::kNone);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotkeyRegistrationTest,
                         ::testing::Values(HotkeyCase{false, false, 33001, 33002},
                                           HotkeyCase{true, false, 0, 33002},
                                           HotkeyCase{false, true, 33001, 0},
                                           HotkeyCase{true, true, 0, 0}));

// Each hotkey toggles, so a second press must bring back the bar, the border and the earlier
// sizes.
TEST_F(MainWindowTest, TwoPressesOfEachHotkeyRestoreTheWindow) {
  RunWith([&] {
    const int width = Main().ClientWidth(), height = Main().ClientHeight();
    ui::FakeControl& player = *Main().Find("超文本浏览框1");
    toolkit.PressKey(122);
    EXPECT_FALSE(Bar().Visible());
    EXPECT_EQ(player.Width(), width);  // hiding the bar changes no size
    EXPECT_EQ(player.Top(), 0);
    toolkit.PressKey(122);
    EXPECT_TRUE(Bar().Visible());

    toolkit.PressKey(121);
    EXPECT_EQ(Main().GetBorder(), ui::Border::kNone);
    // Dropping the border keeps the outer rectangle at 685 x 485, so the client area grows from
    // 669 x 446 to 685 x 485; the button follows the right edge at width minus 85, so 685 - 85 =
    // 600.
    EXPECT_EQ(Main().OuterWidth(), 685);  // the outer rectangle stays
    EXPECT_EQ(Main().ClientWidth(), 685);
    EXPECT_EQ(player.Width(), 685);       // laid out for the larger client area
    EXPECT_EQ(player.Height(), 485);
    EXPECT_EQ(Main().Find("超级按钮1")->Left(), 600);
    toolkit.PressKey(121);
    EXPECT_EQ(Main().GetBorder(), ui::Border::kNormalResizable);
    EXPECT_EQ(player.Width(), width);
    EXPECT_EQ(player.Height(), height);
  });
}

// The hotkeys are global, so they are delivered and acted on even with MainWindow hidden; the
// border change survives showing the window again.
TEST_F(MainWindowTest, HotkeysActWhileTheWindowIsHidden) {
  RunWith([&] {
    program.MainWindow->SetVisible(false);
    EXPECT_TRUE(toolkit.PressKey(121));
    EXPECT_TRUE(toolkit.PressKey(122));
    EXPECT_EQ(Main().GetBorder(), ui::Border::kNone);
    EXPECT_FALSE(Bar().Visible());
    program.MainWindow->SetVisible(true);
    EXPECT_EQ(Main().GetBorder(), ui::Border::kNone);
  });
}

// A foreign id on the same window must not toggle the bar; only an id equal to a stored program
// hotkey id does.
TEST_F(MainWindowTest, OnlyTheProgramsOwnIdsReachTheLabel) {
  RunWith([&] {
    // Another registration on the same window, outside the program's range.
    ASSERT_TRUE(toolkit.RegisterHotKey(*program.MainWindow, 40000, 0, 'Q'));
    const bool bar = Bar().Visible();
    toolkit.PressHotkey(40000);
    EXPECT_EQ(Bar().Visible(), bar);
    // A third program registration gets 33003 and is delivered.
    const int id = RegisterGlobalHotkey(program, *program.MainWindow, *program.MainWindow, "标签1", 0, 'W');
    EXPECT_EQ(id, 33003);
    // Storing the id as the search-bar id is what makes its press toggle the bar.
    program.SearchBarHotkeyId = id;
    toolkit.PressHotkey(id);
    EXPECT_NE(Bar().Visible(), bar);
  });
}

// Expected layout for one client size: button left is width - 85, address box width is width - 160
// but never below 0, and the player and bar fill the width.
struct LayoutCase {
  int width, height;
  int playerWidth, playerHeight, buttonLeft, addressWidth, barWidth;
};

class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, FollowsTheClientSize) {
  const LayoutCase c = GetParam();
  RunWith([&] {
    ASSERT_TRUE(toolkit.ResizeClient(*program.MainWindow, c.width, c.height));
    ui::FakeWindow& main = Main();
    EXPECT_EQ(main.Find("超文本浏览框1")->Width(), c.playerWidth);
    EXPECT_EQ(main.Find("超文本浏览框1")->Height(), c.playerHeight);
    EXPECT_EQ(main.Find("超级按钮1")->Left(), c.buttonLeft);
    EXPECT_EQ(main.Find("编辑框1")->Width(), c.addressWidth);
    EXPECT_EQ(Bar().Width(), c.barWidth);
    // Nothing else moves.
    EXPECT_EQ(main.Find("超文本浏览框1")->Left(), 0);
    EXPECT_EQ(main.Find("超文本浏览框1")->Top(), 0);
    EXPECT_EQ(Bar().Left(), 0);
    EXPECT_EQ(Bar().Top(), -5);
    EXPECT_EQ(Bar().Height(), 50);
    EXPECT_EQ(main.Find("标签2")->Width(), 678);
    EXPECT_EQ(main.Find("超级按钮1")->Top(), 12);
    EXPECT_EQ(main.Find("超级按钮1")->Width(), 80);
    EXPECT_EQ(main.Find("编辑框1")->Left(), 70);
  });
}

// Worked rows: 159 wide gives 159 - 85 = 74 and 159 - 160 = -1, clamped to 0; 84 wide gives a
// button left of -1; 40000 x 33000 clamps every derived value to 32627.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest,
                         ::testing::Values(LayoutCase{669, 446, 669, 446, 584, 509, 669},
                                           LayoutCase{1000, 300, 1000, 300, 915, 840, 1000},
                                           LayoutCase{159, 40, 159, 40, 74, 0, 159},
                                           LayoutCase{160, 40, 160, 40, 75, 0, 160},
                                           LayoutCase{84, 10, 84, 10, -1, 0, 84},
                                           LayoutCase{0, 0, 0, 0, -85, 0, 0},
                                           LayoutCase{40000, 33000, 32627, 32627, 32627, 32627, 32627}));

// The border takes 16 of the 685 outer width and 39 of the 485 outer height, leaving 669 x 446.
TEST_F(MainWindowTest, InitialLayoutFitsTheClientArea) {
  RunWith([&] {
    EXPECT_EQ(Main().ClientWidth(), 669);
    EXPECT_EQ(Main().Find("超文本浏览框1")->Width(), 669);
    EXPECT_EQ(Main().Find("超文本浏览框1")->Height(), 446);
    EXPECT_EQ(Main().Find("编辑框1")->Width(), 509);
  });
}

// LayoutLeft truncates toward zero and clamps to -32627..32627; LayoutWidth does the same, then
// raises any negative result to 0, so -5.9 gives -5 and 0.
TEST(LayoutValueTest, TruncatesTowardZeroAndClamps) {
  const struct {
    double value;
    int left, width;
  } cases[] = {{5.9, 5, 5},           {-5.9, -5, 0},          {-0.5, 0, 0},
               {32627.9, 32627, 32627}, {32628, 32627, 32627}, {-32627.5, -32627, 0},
               {-40000, -32627, 0},    {1e300, 32627, 32627}};
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutLeft(c.value), c.left) << c.value;
    EXPECT_EQ(LayoutWidth(c.value), c.width) << c.value;
  }
}

// The handler sees only the key code, and Shift+Enter sends 13 as plain Enter does, so both plays
// count; 'A' and Shift alone (16) start nothing.
TEST_F(MainWindowTest, EnterStartsMiniPlayWhateverTheModifiers) {
  int plays = 0;
  MainWindowHandlers hooks;
  hooks.miniPlay = [&] { ++plays; };
  RunWith(
      [&] {
        toolkit.KeyDown(*program.MainWindow, "编辑框1", 13);  // Enter
        toolkit.KeyDown(*program.MainWindow, "编辑框1", 13);  // Shift+Enter: the same key code
        toolkit.KeyDown(*program.MainWindow, "编辑框1", 'A');
        toolkit.KeyDown(*program.MainWindow, "编辑框1", 16);  // Shift alone
        EXPECT_EQ(plays, 2);
        toolkit.Click(*program.MainWindow, "超级按钮1");
        EXPECT_EQ(plays, 3);
        toolkit.Click(*program.MainWindow, "标签1");
        EXPECT_EQ(plays, 3);
      },
      hooks);
}

// Closing writes "开" whatever the flag held before.
TEST_F(MainWindowTest, ClosingWritesOpenEvenWithoutTutorial) {
  WriteSetting(TutorialFlag, "关");
  RunWith([] {});
  EXPECT_EQ(ReadSetting(TutorialFlag), "开");
}

// The stored size is the outer one: a client area of 884 x 561 plus the 16 x 39 border is 900 x
// 600.
TEST_F(MainWindowTest, ClosingStoresWhereTheWindowIsAndItsSize) {
  RunWith([&] {
    ASSERT_TRUE(toolkit.MoveOuter(Main(), 62, 100));
    ASSERT_TRUE(toolkit.ResizeClient(Main(), 884, 561));  // 900 x 600 outside
  });
  EXPECT_EQ(ReadSetting(WindowPositionValue), "62,100");
  EXPECT_EQ(ReadSetting(WindowSizeValue), "900,600");
  EXPECT_EQ(ReadSetting(TutorialFlag), "开");
}

// The place MainWindow loads at for the stored values (nullptr: missing).
TEST_F(MainWindowTest, StartsWhereItWasLeftOnTheScreenElseCentred) {
  // Centred on the 1280 x 800 screen with integer division: (595 / 2, 315 / 2) = (297, 157).
  const ui::ScreenRect centred = {(1280 - 685) / 2, (800 - 485) / 2, 685, 485};
  const struct {
    const char* position;
    const char* size;
    ui::ScreenRect shown;
  } cases[] = {
      {"62,100", "900,600", {62, 100, 900, 600}},
      {"0,0", "1280,800", {0, 0, 1280, 800}},
      {"-200,100", "685,485", {0, 100, 685, 485}},        // partly off the left: moved on
      {"1000,700", "685,485", {595, 315, 685, 485}},      // partly off the corner
      {"-32627,32627", "685,485", {0, 315, 685, 485}},    // far away: onto the screen
      {"62,100", "2000,1000", {0, 0, 1280, 800}},         // larger than the screen: shrunk
      {nullptr, nullptr, centred},                        // first run
      {"62,100", nullptr, centred},
      {nullptr, "900,600", centred},
      {"62,100", "0,600", centred},
      {"62,100", "900,-600", centred},
      {"62;100", "900,600", centred},
      {" 62,100", "900,600", centred},
      {"62,100,", "900,600", centred},
      {"62,", "900,600", centred},
      {"-,100", "900,600", centred},
      {"62,100", "99999999999999999999,600", centred},
      {"32628,100", "900,600", centred},
      {"", "", centred},
      {"６２,100", "900,600", centred},
  };
  // Each case appends its round number to this path, so no case reads another's stored values.
  const std::string settingsFile = std::getenv("PLIMSAR_SETTINGS_FILE");
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.position ? c.position : "(none)") + " " + (c.size ? c.size : "(none)"));
    // A settings file of its own for each case, in the fixture's folder.
    ::setenv("PLIMSAR_SETTINGS_FILE", (settingsFile + std::to_string(++round)).c_str(), 1);
    // A new toolkit and program per case, so each start reads that case's settings.
    ui::FakeToolkit kit;
    Program run(kit, program.config);
    run.handlers = {};
    WriteSetting(FirstRunFlag, "");
    if (c.position) WriteSetting(WindowPositionValue, c.position);
    if (c.size) WriteSetting(WindowSizeValue, c.size);
    ui::ScreenRect shown;
    kit.Script([&] {
      shown = kit.Find("MainWindow")->OuterBounds();
      kit.Close(*run.MainWindow);
    });
    // RunProgram only leaves by throwing FakeExit with the exit code; a normal return is a
    // failure.
    try {
      RunProgram(run);
      ADD_FAILURE() << "RunProgram returned";
    } catch (const ui::FakeExit& exit) {
      EXPECT_EQ(exit.code, 0);
    }
    // A window hanging off the screen is pushed back on, e.g. 1000,700 becomes 1280 - 685 = 595
    // and 800 - 485 = 315; an unreadable or out-of-range value gives the centred rectangle.
    EXPECT_EQ(shown, c.shown);
    // Closing stores a valid value again.
    EXPECT_EQ(ReadSetting(WindowPositionValue),
              std::to_string(c.shown.left) + "," + std::to_string(c.shown.top));
    EXPECT_EQ(ReadSetting(WindowSizeValue), std::to_string(c.shown.width) + "," + std::to_string(c.shown.height));
  }
}

}  // namespace

}  // namespace plimsar
