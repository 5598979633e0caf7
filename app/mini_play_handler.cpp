#include "app/mini_play_handler.h"

#include <cstdio>
#include <vector>

#include "app/forms/forms.h"
#include "app/outside_addresses.h"
#include "app/settings_store.h"
#include "app/tutorial_window.h"
#include "resolve/mini_play.h"
#include "text/codepage.h"

namespace plimsar {

namespace {

// Says each mistake of a rules file that changed: on standard error (UTF-8),
// and in one message box with the program's usual title.
void ReportRuleFileMistakes(Program& program, const std::vector<Text>& reports) {
  if (reports.empty()) return;
  Text text;
  for (const Text& report : reports) {
    const std::string utf8 = FromUtf16(CodePage::kUtf8, ToUtf16(CodePage::kGbk, report));
    std::fprintf(stderr, "plimsar: %s\n", utf8.c_str());
    text.append(report).append("\n");
  }
  std::fflush(stderr);
  text.append("有误的规则不起作用，其余规则照常使用。");
  ui::Window* window = program.MainWindow;
  window->SetTopmost(false);
  program.toolkit.ShowMessageBox(text, kRuleFileMistakeTitle, kRuleFileMistakeStyle);
  window->SetTopmost(true);
}

}  // namespace

MiniPlayPageWork RulesPageWork(RuleSet rules) {
  return [rules = std::move(rules)](const Text& pageAddress) {
    // The rules' regular-expression objects are made and released on the
    // worker that uses them.
    return FetchAndResolvePlay(pageAddress, FetchPage, rules);
  };
}

void MiniPlay(Program& program) {
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
  ui::Control* addressBox = window->FindControl(kAddressBox);
  const Text address = addressBox != nullptr ? addressBox->GetText() : Text();

  // A mini play still pending is replaced now: its outcome must not arrive
  // while a box below is open.
  const unsigned generation = ++program.miniPlay.generation;
  program.miniPlay.pending = false;

  // The rules as the files are now; a file's mistakes are said once per change.
  std::vector<Text> reports;
  RuleSet rules = program.ruleFiles.Snapshot(program.config.tudouWebHost, &reports);
  ReportRuleFileMistakes(program, reports);
  if (!window->Exists() || program.miniPlay.generation != generation) return;

  MiniPlayPageWork work = program.miniPlayPageWork ? program.miniPlayPageWork : RulesPageWork(std::move(rules));
  program.miniPlay.pending = true;
  Program* p = &program;
  program.workers.Run<PlayOutcome>([work = std::move(work), address] { return work(address); },
                                   [p, generation](PlayOutcome& outcome) {
                                     // A newer mini play replaced this one, or Esc abandoned it.
                                     if (!p->miniPlay.pending || p->miniPlay.generation != generation) return;
                                     p->miniPlay.pending = false;
                                     FinishMiniPlay(*p, outcome);
                                     // An address from outside may have waited
                                     // on its box or the tutorial.
                                     PlayWaitingAddress(*p);
                                   });
}

void FinishMiniPlay(Program& program, const PlayOutcome& outcome) {
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
  if (!outcome.playerAddress.empty()) {
    if (ui::Control* player = window->FindControl(kPlayerBrowser))
      player->SetPlayerAddress(outcome.playerAddress, outcome.referer);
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
