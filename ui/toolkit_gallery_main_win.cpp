// A look at the toolkit's controls: one window with every kind of control, for
// developers checking colours, fonts and Chinese text by eye (e.g. under Xvfb
// with a screenshot). Optional argument: a JPEG file for the picture box.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "ui/toolkit_win.h"

using namespace plimsar;

int wmain(int argc, wchar_t** argv) {
  std::vector<std::uint8_t> jpeg;
  // The optional argument is read whole as bytes. A path that cannot be opened leaves jpeg empty,
  // and the picture box gets no picture.
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  ui::WinToolkit toolkit;
  // OLE is set up before any window loads and torn down after the loop ends, bracketing every use.
  toolkit.InitializeOle();

  ui::WindowForm f;
  f.name = "Gallery";
  f.caption = "Plimsar 使用人数：42";
  f.outerWidth = 520;
  f.outerHeight = 400;
  f.dragAnywhere = true;
  ui::ControlForm caption = ui::MakeControl("标签1", ui::ControlKind::kLabel, "分组框1", 5, 20, 60, 15, "视频地址：");
  caption.textColor = 0x000000;
  caption.backColor = 0xFFFFFF;
  // A wide label inside the group box with the same back colour as the caption label.
  ui::ControlForm strip = ui::MakeControl("标签2", ui::ControlKind::kLabel, "分组框1", 0, 7, 498, 40);
  strip.backColor = 0xFFFFFF;
  ui::ControlForm hint = ui::MakeControl("标签3", ui::ControlKind::kLabel, "", 4, 60, 420, 20, "请输入正确的优酷、土豆、乐视视频网址！");
  hint.textColor = 0x0000FF;
  hint.backColor = ui::kButtonFaceColor;
  hint.font = {"宋体", 19, true, ui::kGb2312Charset};
  // Both transparent labels are parented to the picture box, one for each text colour, so both can
  // be checked against the picture.
  ui::ControlForm white = ui::MakeControl("透明标签2", ui::ControlKind::kTransparentLabel, "图片框1", 200, 4, 180, 30,
                               "按下F10显示、隐藏标题栏。");
  white.textColor = 0xFFFFFF;
  white.font = {"宋体", 12, true, ui::kGb2312Charset};
  ui::ControlForm black = ui::MakeControl("透明标签1", ui::ControlKind::kTransparentLabel, "图片框1", 200, 40, 180, 30,
                               "按下F11显示、隐藏视频搜索。");
  black.textColor = 0x000000;
  black.font = white.font;
  ui::ControlForm picture = ui::MakeControl("图片框1", ui::ControlKind::kPictureBox, "", 10, 150, 480, 145);
  // Null with a size of 0 when no file was given. Otherwise it points into jpeg, which lives until
  // wmain returns.
  picture.picture = jpeg.empty() ? nullptr : jpeg.data();
  picture.pictureSize = jpeg.size();
  ui::ControlForm edit = ui::MakeControl("编辑框1", ui::ControlKind::kEdit, "分组框1", 70, 15, 340, 25, "http://127.0.0.1/");
  // The group box comes before the controls that name it as their parent.
  f.controls = {
      ui::MakeControl("分组框1", ui::ControlKind::kGroupBox, "", 0, -5, 500, 50),
      edit,
      caption,
      ui::MakeControl("超级按钮1", ui::ControlKind::kStyledButton, "分组框1", 415, 12, 80, 30, "迷你播放"),
      strip,
      hint,
      ui::MakeControl("按钮2", ui::ControlKind::kPushButton, "", 25, 100, 110, 30, "我 知 道 了"),
      ui::MakeControl("按钮1", ui::ControlKind::kPushButton, "", 160, 100, 110, 30, "观看视频教程"),
      white,
      black,
      picture,
  };
  // Closing the gallery window ends RunMessageLoop, and its code becomes the process exit code.
  toolkit.SetQuitOnLastWindow(true);
  toolkit.Load(f, {});
  int code = toolkit.RunMessageLoop();
  toolkit.UninitializeOle();
  return code;
}
