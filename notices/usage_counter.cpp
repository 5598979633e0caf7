#include "notices/usage_counter.h"

#include "app/app.h"
#include "app/config.h"
#include "app/settings_store.h"
#include "web/web_request.h"

namespace {

Text CountOfLastRun() { return CounterRegex != nullptr ? CounterRegex->GetSubmatchText(1, 1) : Text(); }

void SetUsageCaption(const Text& count) {
  if (MainWindow == nullptr) return;
  Text caption(kUsageCaptionPrefix);
  caption += count;
  MainWindow->SetCaption(caption);
}

}  // namespace

void ShowUsageCount() {
  const Text page = Utf8TextToAnsi(WebGet(SharePageUrl()));
  if (CounterRegex != nullptr) CounterRegex->Create(kCountPattern, page);
  SetUsageCaption(CountOfLastRun());
  if (MainWindow != nullptr) MainWindow->SetTopmost(true);
}

void OnCounterPageReady() {
  WriteSetting(FirstRunFlag, kFirstRunVisited);
  SetUsageCaption(CountOfLastRun());
}
