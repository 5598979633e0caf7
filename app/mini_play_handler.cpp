#include "app/mini_play_handler.h"

#include "app/forms/forms.h"
#include "app/settings_store.h"
#include "app/tutorial_window.h"
#include "resolve/mini_play.h"

namespace plimsar {

MiniPlayPageWork SiteRulesPageWork(const Text& tudouWebHost) {
  return [tudouWebHost](const Text& pageAddress) {
    // The rule objects are made and released on the worker that uses them: on
    // Windows each holds that thread's COM initialisation, and a COM regular
    // expression stays in the apartment it was made in.
    SiteRuleObjects ruleRegex;
    return FetchPlayerAddress(pageAddress, ruleRegex, tudouWebHost);
  };
}

void MiniPlay(Program& program) {
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
  ui::Control* addressBox = window->FindControl(kAddressBox);
  const Text address = addressBox != nullptr ? addressBox->GetText() : Text();

  MiniPlayPageWork work =
      program.miniPlayPageWork ? program.miniPlayPageWork : SiteRulesPageWork(program.config.tudouWebHost);
  const unsigned generation = ++program.miniPlay.generation;
  program.miniPlay.pending = true;
  Program* p = &program;
  program.workers.Run<Text>([work = std::move(work), address] { return work(address); },
                            [p, generation](Text& playerAddress) {
                              // A newer mini play replaced this one, or Esc abandoned it.
                              if (!p->miniPlay.pending || p->miniPlay.generation != generation) return;
                              p->miniPlay.pending = false;
                              FinishMiniPlay(*p, playerAddress);
                            });
}

void FinishMiniPlay(Program& program, const Text& playerAddress) {
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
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

void AbandonMiniPlay(Program& program) { program.miniPlay.pending = false; }

}  // namespace plimsar
