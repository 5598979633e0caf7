#include "resolve/mini_play.h"

#include "app/app.h"
#include "app/config.h"
#include "app/settings_store.h"
#include "resolve/site_rules.h"
#include "web/web_request.h"

Text ResolvePlayerAddress(std::string_view utf8Page, std::array<RegexObject, 3>& ruleRegex,
                          std::string_view tudouWebHost) {
  const Text page = Utf8TextToAnsi(utf8Page);
  for (size_t i = 0; i < kSiteRules.size(); ++i) {
    // Only the first match counts: a later match of the same rule with a
    // non-empty group does not rescue an empty first one.
    ruleRegex[i].Create(kSiteRules[i].pattern, page);
    const Text group = ruleRegex[i].GetSubmatchText(1, 1);
    if (!group.empty()) return BuildPlayerAddress(kSiteRules[i], group, tudouWebHost);
  }
  return {};
}

void MiniPlay() {
  // The rule objects exist before the fetch and go when this returns, on every
  // path (the dialog-mode tutorial included).
  std::array<RegexObject, 3> ruleRegex;
  ui::Window* window = MainWindow;
  if (window == nullptr || !window->Exists()) return;
  ui::Control* addressBox = window->FindControl(kAddressBox);
  const Text address = addressBox != nullptr ? addressBox->GetText() : Text();

  const Text playerAddress = ResolvePlayerAddress(WebGet(address), ruleRegex, TudouWebHost());
  if (!playerAddress.empty()) {
    if (ui::Control* player = window->FindControl(kPlayerBrowser)) player->SetAddress(playerAddress);
    return;
  }

  if (ReadSetting(TutorialFlag) == kTutorialShown) {
    window->SetTopmost(false);
    ProgramToolkit().ShowMessageBox(kWrongAddressText, kWrongAddressTitle, kWrongAddressStyle);
    window->SetTopmost(true);
    return;
  }
  window->SetVisible(false);
  LoadTutorialWindow();
}
