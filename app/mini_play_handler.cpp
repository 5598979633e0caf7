#include "app/mini_play_handler.h"

#include "app/forms/forms.h"
#include "app/settings_store.h"
#include "app/tutorial_window.h"
#include "resolve/mini_play.h"

namespace plimsar {

void MiniPlay(Program& program) {
  // The rule objects exist before the fetch and go when this returns, on every
  // path (the dialog-mode tutorial included).
  SiteRuleObjects ruleRegex;
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
  ui::Control* addressBox = window->FindControl(kAddressBox);
  const Text address = addressBox != nullptr ? addressBox->GetText() : Text();

  const Text playerAddress = FetchPlayerAddress(address, ruleRegex, program.config.tudouWebHost);
  if (!playerAddress.empty()) {
    if (ui::Control* player = window->FindControl(kPlayerBrowser)) player->SetAddress(playerAddress);
    return;
  }

  if (ReadSetting(TutorialFlag) == kTutorialShown) {
    window->SetTopmost(false);
    program.toolkit.ShowMessageBox(kWrongAddressText, kWrongAddressTitle, kWrongAddressStyle);
    window->SetTopmost(true);
    return;
  }
  window->SetVisible(false);
  LoadTutorialWindow(program);
}

}  // namespace plimsar
