// TutorialWindow: its form, its three buttons and its close box.
#include "app/tutorial_window.h"

#include <gtest/gtest.h>

#include "app/config.h"
#include "app/forms/forms.h"
#include "app/program.h"
#include "app/settings_store.h"
#include "tests/pages/shell_test_support.h"

namespace plimsar {

namespace {

// Runs the program: the user clicks the mini-play button, which opens the
// tutorial as mini play does (MainWindow hidden, then the dialog); `user` acts
// in the open tutorial; once it has closed, MainWindow's state is recorded;
// then the user closes MainWindow.
class TutorialTest : public ShellTest {
 protected:
  // Every caller's `user` ends the tutorial itself, by a button, the close box or Esc. The checks
  // after Run expect TutorialWindow destroyed and the flag already written.
  void RunWithTutorial(std::function<void(ui::FakeWindow& tutorial)> user) {
    // The hook runs while the dialog is open. Its checks therefore see MainWindow hidden by
    // miniPlay and disabled for as long as the tutorial is modal.
    toolkit.dialogHook = [this, user](ui::FakeWindow& tutorial) {
      EXPECT_FALSE(program.MainWindow->Visible());
      EXPECT_FALSE(program.MainWindow->Enabled());
      user(tutorial);
    };
    MainWindowHandlers hooks;
    // LoadTutorialWindow returns only once the dialog is gone. The lines after it capture
    // MainWindow's state at that moment, before the scripted close destroys MainWindow.
    hooks.miniPlay = [this] {
      // Counted before the dialog so a test can tell whether the tutorial navigated the player.
      // The video button adds exactly one entry even though the address does not change.
      navigationsBefore = Main().Find("超文本浏览框1")->Navigations().size();
      program.MainWindow->SetVisible(false);
      LoadTutorialWindow(program);
      mainShown = program.MainWindow->Visible() && program.MainWindow->Enabled();
      flag = ReadSetting(TutorialFlag);
      barVisible = Main().Find("分组框1")->Visible();
      navigations = Main().Find("超文本浏览框1")->Navigations();
    };
    // The two scripted steps run in turn. The click reaches miniPlay, whose dialog runs to its
    // end, and only then is MainWindow closed, so Run can return 0.
    toolkit.Script([this] { toolkit.Click(*program.MainWindow, "超级按钮1"); });
    toolkit.Script([this] { toolkit.Close(*program.MainWindow); });
    EXPECT_EQ(Run(hooks), 0);
    EXPECT_TRUE(toolkit.Errors().empty()) << toolkit.Errors().front();
    ASSERT_NE(program.TutorialWindow, nullptr);
    EXPECT_FALSE(program.TutorialWindow->Exists());
    EXPECT_TRUE(mainShown);
    EXPECT_EQ(flag, "关");
  }

  // Written by the miniPlay handler and read by each test after RunWithTutorial returns.
  bool mainShown = false;
  bool barVisible = false;
  Text flag;
  std::size_t navigationsBefore = 0;
  std::vector<Text> navigations;
};

TEST_F(TutorialTest, VideoButtonPlaysTheTutorialWithoutSearchBar) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) { toolkit.Click(tutorial, "按钮1"); });
  EXPECT_FALSE(barVisible);
  ASSERT_EQ(navigations.size(), navigationsBefore + 1);  // navigates again to the same address
  EXPECT_EQ(navigations.back(), program.config.tutorialVideoUrl);
  EXPECT_TRUE(toolkit.ShellOpens().empty());
}

TEST_F(TutorialTest, CloseButtonLeavesMainWindowAsItWas) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) { toolkit.Click(tutorial, "按钮2"); });
  EXPECT_TRUE(barVisible);
  EXPECT_EQ(navigations.size(), navigationsBefore);
}

TEST_F(TutorialTest, CloseBoxLeavesMainWindowAsItWas) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) { toolkit.Close(tutorial); });
  EXPECT_TRUE(barVisible);
  EXPECT_EQ(navigations.size(), navigationsBefore);
}

TEST_F(TutorialTest, EscFromTheInitialFocusLeavesMainWindowAsItWas) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) {
    ASSERT_NE(tutorial.Focused(), nullptr);
    EXPECT_EQ(tutorial.Focused()->Name(), kTutorialCloseButton);  // not the chat button
    EXPECT_TRUE(toolkit.Type(27));                                 // Esc: the close box's path
  });
  EXPECT_TRUE(barVisible);
  EXPECT_EQ(navigations.size(), navigationsBefore);
  EXPECT_TRUE(toolkit.ShellOpens().empty());
}

TEST_F(TutorialTest, ContactButtonOpensTheChatAddressEachTime) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) {
    toolkit.Click(tutorial, "按钮3");
    toolkit.Click(tutorial, "按钮3");
    EXPECT_TRUE(tutorial.Exists());
    toolkit.Click(tutorial, "按钮2");
  });
  // The expected address is the configured account between the fixed prefix and "&Menu=yes". Two
  // clicks give two identical opens, and the tutorial stays open until 按钮2 closes it.
  const Text uri = "tencent://message/?uin=" + program.config.authorAccount + "&Menu=yes";
  EXPECT_EQ(toolkit.ShellOpens(), (std::vector<Text>{uri, uri}));
  // The account is pasted into the address without escaping. These checks hold it to a non-empty
  // run of digits.
  EXPECT_FALSE(program.config.authorAccount.empty());
  EXPECT_EQ(program.config.authorAccount.find_first_not_of("0123456789"), Text::npos);
}

TEST_F(TutorialTest, FormIsCentredFixedAndHoldsTheTexts) {
  RunWithTutorial([&](ui::FakeWindow& tutorial) {
    EXPECT_EQ(tutorial.Caption(), "图文教程");
    EXPECT_EQ(tutorial.OuterLeft(), (ui::FakeToolkit::kScreenWidth - 435) / 2);
    EXPECT_EQ(tutorial.OuterTop(), (ui::FakeToolkit::kScreenHeight - 360) / 2);
    EXPECT_EQ(tutorial.GetBorder(), ui::Border::kNormalFixed);
    EXPECT_FALSE(tutorial.Form().minimizeBox);
    EXPECT_FALSE(tutorial.Form().maximizeBox);
    EXPECT_TRUE(tutorial.IsDragHandle("图片框1"));
    EXPECT_TRUE(tutorial.IsDragHandle("标签1"));
    EXPECT_FALSE(tutorial.IsDragHandle("按钮1"));
    EXPECT_EQ(tutorial.Find("按钮1")->GetText(), "观看视频教程");
    EXPECT_EQ(tutorial.Find("按钮2")->GetText(), "我 知 道 了");
    EXPECT_EQ(tutorial.Find("按钮3")->GetText(), "联 系 作 者");
    toolkit.Close(tutorial);
  });
}

// The width and height a JPEG's first start-of-frame marker gives.
bool JpegSize(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  // A JPEG begins with FF D8, and anything shorter than 4 bytes or with another start is rejected.
  // Each later segment is FF, a marker byte, then a two-byte big-endian length that counts itself
  // but not the FF or the marker.
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t i = 2;
  // Keeping i + 9 below size means data[i + 8], the last byte read for the size, lies inside the
  // buffer. A start-of-frame too close to the end is not found.
  while (i + 9 < size) {
    if (data[i] != 0xFF) return false;
    const std::uint8_t marker = data[i + 1];
    const std::size_t length = (data[i + 2] << 8) | data[i + 3];
    // Markers C0 to C3 start a frame. After the length come one precision byte, then height and
    // width, each big-endian. For example, bytes 00 AF 01 A8 give height 175 and width 424.
    if (marker >= 0xC0 && marker <= 0xC3) {
      *height = (data[i + 5] << 8) | data[i + 6];
      *width = (data[i + 7] << 8) | data[i + 8];
      return true;
    }
    // Skips the FF and marker plus the segment, so a segment at i = 2 with length 16 moves i to
    // 20.
    i += 2 + length;
  }
  return false;
}

TEST(TutorialPicturesTest, AreJpegsOfTheirSizes) {
  int width = 0, height = 0;
  ASSERT_TRUE(JpegSize(kStepOnePicture, kStepOnePictureSize, &width, &height));
  EXPECT_EQ(width, 424);
  EXPECT_EQ(height, 175);
  ASSERT_TRUE(JpegSize(kStepTwoPicture, kStepTwoPictureSize, &width, &height));
  EXPECT_EQ(width, 431);
  EXPECT_EQ(height, 236);
  // FF D9 is the end-of-image marker, so the first picture's bytes must run to the end of a
  // complete JPEG.
  EXPECT_EQ(kStepOnePicture[kStepOnePictureSize - 2], 0xFF);
  EXPECT_EQ(kStepOnePicture[kStepOnePictureSize - 1], 0xD9);
}

TEST(FormsTest, ControlsInStackingOrderWithTheirPlaces) {
  const Text tutorialVideoUrl = DefaultProgramConfig().tutorialVideoUrl;
  const ui::WindowForm main = MainWindowForm(tutorialVideoUrl);
  const struct {
    const char* name;
    ui::ControlKind kind;
    const char* parent;
    int left, top, width, height;
    const char* text;
    bool visible;
  } expected[] = {
      {"超文本浏览框2", ui::ControlKind::kWebBrowser, "", 16, 64, 100, 100, "", false},
      {"分组框1", ui::ControlKind::kGroupBox, "", 0, -5, 680, 50, "", true},
      {"编辑框1", ui::ControlKind::kEdit, "分组框1", 70, 15, 520, 25, "", true},
      {"标签1", ui::ControlKind::kLabel, "分组框1", 5, 20, 60, 15, "视频地址：", true},
      {"超级按钮1", ui::ControlKind::kStyledButton, "分组框1", 595, 12, 80, 30, "迷你播放", true},
      {"标签2", ui::ControlKind::kLabel, "分组框1", 0, 7, 678, 40, "", true},
      {"超文本浏览框1", ui::ControlKind::kWebBrowser, "", 0, 0, 680, 460, nullptr, true},
  };
  // Controls are compared by index, so the table follows the form's stacking order. A control
  // added or moved upsets every later row.
  ASSERT_EQ(main.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ui::ControlForm& c = main.controls[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(c.name, expected[i].name);
    EXPECT_EQ(c.kind, expected[i].kind);
    EXPECT_EQ(c.parent, expected[i].parent);
    EXPECT_EQ((std::vector<int>{c.left, c.top, c.width, c.height}),
              (std::vector<int>{expected[i].left, expected[i].top, expected[i].width, expected[i].height}));
    // A null text in the table stands for the address passed to MainWindowForm. Only the player
    // browser 超文本浏览框1 takes it as its text.
    EXPECT_EQ(c.text, expected[i].text != nullptr ? Text(expected[i].text) : tutorialVideoUrl);
    EXPECT_EQ(c.visible, expected[i].visible);
  }
  EXPECT_EQ(main.controls[3].backColor, 0xFFFFFFu);  // 标签1: black on white
  EXPECT_EQ(main.controls[3].textColor, 0x000000u);
  EXPECT_EQ(main.controls[5].backColor, 0xFFFFFFu);  // 标签2: the white strip
  EXPECT_TRUE(main.controls[2].font.face.empty());   // the system's GUI font

  const ui::WindowForm tutorial = TutorialWindowForm();
  const char* order[] = {"按钮3", "按钮2", "按钮1", "图片框2", "透明标签2", "透明标签1", "图片框1", "标签1"};
  ASSERT_EQ(tutorial.controls.size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(tutorial.controls[i].name, order[i]);
  // The checks below index the tutorial's controls by the order above: 4 is 透明标签2 on 图片框2, 5 is
  // 透明标签1, 7 is 标签1, and 6 and 3 are the two pictures.
  const ui::ControlForm& f10 = tutorial.controls[4];
  EXPECT_EQ(f10.parent, "图片框2");
  EXPECT_EQ(f10.text, "按下F10显示、隐藏标题栏。");
  EXPECT_EQ(f10.textColor, 0xFFFFFFu);
  EXPECT_EQ(f10.font.face, "宋体");
  EXPECT_EQ(f10.font.height, 12);
  EXPECT_TRUE(f10.font.bold);
  EXPECT_EQ(f10.font.charset, 134);
  EXPECT_EQ(tutorial.controls[5].text, "按下F11显示、隐藏视频搜索。");
  EXPECT_EQ(tutorial.controls[7].text, "请输入正确的优酷、土豆、乐视视频网址！");
  EXPECT_EQ(tutorial.controls[7].textColor, 0x0000FFu);
  EXPECT_EQ(tutorial.controls[7].font.height, 19);
  EXPECT_EQ(tutorial.controls[6].picture, kStepOnePicture);
  EXPECT_EQ(tutorial.controls[3].picture, kStepTwoPicture);
}

}  // namespace

}  // namespace plimsar
