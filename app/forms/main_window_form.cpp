#include "app/forms/forms.h"

namespace plimsar {

ui::WindowForm MainWindowForm(std::string_view tutorialVideoUrl) {
  using ui::ControlKind;
  ui::WindowForm form;
  form.name = "MainWindow";
  form.caption = "Plimsar";
  form.outerWidth = 685;
  form.outerHeight = 485;
  form.border = ui::Border::kNormalResizable;
  form.minimizeBox = true;
  form.maximizeBox = true;
  form.dragAnywhere = true;
  form.topmost = false;
  form.visible = true;

  // Each parent's children front to back. The search bar sits 5 pixels above
  // the client area so that its frame line is out of sight, in front of the
  // player, which is never moved to make room for it.
  ui::ControlForm counterBrowser = ui::MakeControl(kCounterBrowser, ControlKind::kWebBrowser, "", 16, 64, 100, 100);
  counterBrowser.visible = false;
  form.controls.push_back(counterBrowser);
  form.controls.push_back(ui::MakeControl(kSearchBar, ControlKind::kGroupBox, "", 0, -5, 680, 50));
  form.controls.push_back(ui::MakeControl(kAddressBox, ControlKind::kEdit, kSearchBar, 70, 15, 520, 25));
  ui::ControlForm caption =
      ui::MakeControl(kHotkeyLabel, ControlKind::kLabel, kSearchBar, 5, 20, 60, 15, "视频地址：");
  caption.textColor = 0x000000;
  caption.backColor = 0xFFFFFF;
  form.controls.push_back(caption);
  form.controls.push_back(
      ui::MakeControl(kMiniPlayButton, ControlKind::kStyledButton, kSearchBar, 595, 12, 80, 30, "迷你播放"));
  ui::ControlForm strip = ui::MakeControl(kSearchBarStrip, ControlKind::kLabel, kSearchBar, 0, 7, 678, 40);
  strip.backColor = 0xFFFFFF;
  form.controls.push_back(strip);
  form.controls.push_back(
      ui::MakeControl(kPlayerBrowser, ControlKind::kWebBrowser, "", 0, 0, 680, 460, tutorialVideoUrl));
  return form;
}

}  // namespace plimsar
