#include "app/notices_handlers.h"

#include "app/settings_store.h"
#include "notices/update_check.h"
#include "notices/usage_counter.h"

namespace plimsar {

void OnMainWindowFirstActivated(Program& program) {
  RegexObject updateRegex;
  CheckForUpdate(program, updateRegex);
  ShowUsageCount(program);
}

void CheckForUpdate(Program& program, RegexObject& updateRegex) {
  const Text download = FindUpdateDownload(program.config.updateNoticeUrl, updateRegex, [&program] {
    return program.toolkit.ShowMessageBox(kUpdateQuestionText, kUpdateQuestionTitle, kUpdateQuestionStyle) ==
           ui::kIdYes;
  });
  // Without a download the program keeps running.
  if (download.empty()) return;
  program.toolkit.OpenWithShell(download);
  if (program.MainWindow != nullptr) program.MainWindow->RequestDestroy();
}

void ShowUsageCount(Program& program) {
  FindUsageCount(program.config.sharePageUrl, program.CounterRegex.get());
  if (program.MainWindow == nullptr) return;
  program.MainWindow->SetCaption(UsageCaption(program.CounterRegex.get()));
  program.MainWindow->SetTopmost(true);
}

void OnCounterPageReady(Program& program) {
  WriteSetting(FirstRunFlag, kFirstRunVisited);
  if (program.MainWindow != nullptr) program.MainWindow->SetCaption(UsageCaption(program.CounterRegex.get()));
}

}  // namespace plimsar
