#include "app/forms/forms.h"

namespace plimsar {

namespace {

ui::FontForm SongBold(int height) {
  ui::FontForm font;
  font.face = "宋体";
  font.height = height;
  font.bold = true;
  font.charset = ui::kGb2312Charset;
  return font;
}

}  // namespace

ui::WindowForm TutorialWindowForm() {
  using ui::ControlKind;
  ui::WindowForm form;
  form.name = "TutorialWindow";
  form.caption = "图文教程";
  form.outerWidth = 435;
  form.outerHeight = 360;
  form.border = ui::Border::kNormalFixed;
  form.minimizeBox = false;
  form.maximizeBox = false;
  form.dragAnywhere = true;
  form.topmost = false;
  form.visible = true;
  // The keyboard starts on "我 知 道 了" (not on the chat button), and Esc
  // closes the tutorial the way its close box does.
  form.initialFocus = kTutorialCloseButton;
  form.escapeCloses = true;

  form.controls.push_back(
      ui::MakeControl(kContactAuthorButton, ControlKind::kPushButton, "", 300, 300, 110, 30, "联 系 作 者"));
  form.controls.push_back(
      ui::MakeControl(kTutorialCloseButton, ControlKind::kPushButton, "", 25, 300, 110, 30, "我 知 道 了"));
  form.controls.push_back(
      ui::MakeControl(kTutorialVideoButton, ControlKind::kPushButton, "", 160, 300, 110, 30, "观看视频教程"));

  ui::ControlForm stepTwo = ui::MakeControl("图片框2", ControlKind::kPictureBox, "", 0, 150, 430, 145);
  stepTwo.backColor = ui::kButtonFaceColor;
  stepTwo.picture = kStepTwoPicture;
  stepTwo.pictureSize = kStepTwoPictureSize;
  form.controls.push_back(stepTwo);
  // The hints lie on the step-two picture: the F10 one over its title bar, the
  // F11 one over its address-box row.
  ui::ControlForm f10 =
      ui::MakeControl("透明标签2", ControlKind::kTransparentLabel, "图片框2", 260, -5, 160, 30, "按下F10显示、隐藏标题栏。");
  f10.textColor = 0xFFFFFF;
  f10.font = SongBold(12);
  form.controls.push_back(f10);
  ui::ControlForm f11 =
      ui::MakeControl("透明标签1", ControlKind::kTransparentLabel, "图片框2", 200, 28, 175, 30, "按下F11显示、隐藏视频搜索。");
  f11.textColor = 0x000000;
  f11.font = SongBold(12);
  form.controls.push_back(f11);

  ui::ControlForm stepOne = ui::MakeControl("图片框1", ControlKind::kPictureBox, "", 2, 30, 424, 120);
  stepOne.backColor = ui::kButtonFaceColor;
  stepOne.picture = kStepOnePicture;
  stepOne.pictureSize = kStepOnePictureSize;
  form.controls.push_back(stepOne);

  ui::ControlForm prompt =
      ui::MakeControl("标签1", ControlKind::kLabel, "", 4, 5, 420, 20, "请输入正确的优酷、土豆、乐视视频网址！");
  prompt.textColor = 0x0000FF;
  prompt.backColor = ui::kButtonFaceColor;
  prompt.font = SongBold(19);
  form.controls.push_back(prompt);
  return form;
}

}  // namespace plimsar
