/*
 * Runs MainWindow's first activation: the notice is read on a worker, then on the GUI thread the
 * update question, the usage caption and a waiting outside address follow in that order.
 * UpdateRegex lives only from activation until that callback ends, and outside_addresses reads its
 * presence as start-up still running.
 */
#include "app/notices_handlers.h"

#include "app/outside_addresses.h"
#include "app/settings_store.h"
#include "notices/update_check.h"
#include "notices/usage_counter.h"
#include "web/url_read.h"

namespace plimsar {

void OnMainWindowFirstActivated(Program& program) {
  // The object is made and released on the GUI thread, which alone uses it.
  program.UpdateRegex = std::make_unique<RegexObject>();
  // Copied so the worker reads only its own text, never Program.
  const Text noticeUrl = program.config.updateNoticeUrl;
  // The GUI callback holds a raw pointer, so Program must outlive the read.
  Program* p = &program;
  program.workers.Run<Bytes>([noticeUrl] { return ReadUrlBytes(noticeUrl); },
                             [p](Bytes& notice) {
                               CheckForUpdate(*p, *p->UpdateRegex, notice);
                               ShowUsageCount(*p);
                               // Released before PlayWaitingAddress: while UpdateRegex is set
                               // MainWindowFree is false and the address would keep waiting.
                               p->UpdateRegex.reset();
                               // An address from outside waited for these steps.
                               PlayWaitingAddress(*p);
                             });
}

void CheckForUpdate(Program& program, RegexObject& updateRegex, const Bytes& notice) {
  const Text download = FindUpdateDownload(program.config.updateNoticeUrl, notice, updateRegex, [&program] {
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
