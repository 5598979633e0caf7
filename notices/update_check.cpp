#include "notices/update_check.h"

#include "app/app.h"
#include "app/config.h"
#include "notices/gbk_conversion.h"
#include "web/url_read.h"

bool IsWebAddress(std::string_view address) {
  return Find(address, "http://", 1, true) == 1 || Find(address, "https://", 1, true) == 1;
}

void CheckForUpdate(RegexObject& updateRegex) {
  const Text notice = Utf8BytesToGbkText(ReadUrlBytes(UpdateNoticeUrl()));
  const Text version = TextBetween(notice, kVersionStartMarker, kVersionEndMarker);
  // An unreadable notice, or one without a title, tells nothing about a newer
  // version, so there is nothing to ask.
  if (version.empty() || version == kOwnVersion) return;

  const int answer =
      ProgramToolkit().ShowMessageBox(kUpdateQuestionText, kUpdateQuestionTitle, kUpdateQuestionStyle);
  if (answer != ui::kIdYes) return;

  const Text page = TextOfBuffer(ConvertUtf8ToGbk(ReadUrlBytes(UpdateNoticeUrl())));
  updateRegex.Create(kDownloadPattern, page);
  const Text address = updateRegex.GetSubmatchText(1, 1);
  // Only a web address goes to the shell: anything else the page holds (or the
  // empty text of a failed read) could start an arbitrary program. Without a
  // download the program keeps running.
  if (!IsWebAddress(address)) return;
  ProgramToolkit().OpenWithShell(address);
  if (MainWindow != nullptr) MainWindow->RequestDestroy();
}
