#include "app/mini_play_handler.h"

#include <cstdio>
#include <vector>

#include "app/forms/forms.h"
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

void MiniPlay(Program& program) {
  ui::Window* window = program.MainWindow;
  if (window == nullptr || !window->Exists()) return;
  ui::Control* addressBox = window->FindControl(kAddressBox);
  const Text address = addressBox != nullptr ? addressBox->GetText() : Text();

  // The rules as the files are now; a file's mistakes are said once per change.
  std::vector<Text> reports;
  const RuleSet rules = program.ruleFiles.Snapshot(program.config.tudouWebHost, &reports);
  ReportRuleFileMistakes(program, reports);
  if (!window->Exists()) return;

  const PlayOutcome outcome = FetchAndResolvePlay(address, FetchPage, rules);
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

}  // namespace plimsar
