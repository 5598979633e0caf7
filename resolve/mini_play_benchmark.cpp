// Mini play's page work on a large page: Utf8TextToAnsi and the three site rules
// run as MiniPlay runs them (fresh rule objects, rules in order), on a 3 MB
// UTF-8 page whose player value stands at its end, so every rule scans it all;
// and the rule snapshot each mini play takes of the rules files.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "resolve/mini_play.h"

namespace plimsar {

namespace {

// About 1.1 KB of page markup, a fifth of its characters Chinese.
constexpr const char8_t kBlock[] =
    u8"<div class=\"news-item\"><h3><a href=\"http://news.example.com/2014/03/08/a1234.html\" "
    u8"target=\"_blank\">西湖景区春季游客量创新高 杭州交通部门发布出行提示</a></h3>\n"
    u8"<p class=\"summary\">记者从杭州市旅游委员会获悉，今年春季西湖景区接待游客人数同比增长百分之十二，"
    u8"景区周边道路在周末高峰时段实行临时交通管制，请市民游客合理安排出行时间。</p>\n"
    u8"<ul class=\"tags\"><li><a href=\"/tag/travel\">旅游</a></li><li><a href=\"/tag/hz\">杭州</a></li>"
    u8"<li><a href=\"/tag/traffic\">交通</a></li></ul>\n"
    u8"<form class=\"search\" action=\"/search\"><input type=\"text\" name=\"q\" value=\"搜索视频\" />"
    u8"<input type=\"submit\" value=\"搜索\" /></form>\n"
    u8"<script type=\"text/javascript\">var stat = {page: 'index', channel: 22, ref: document.referrer};</script>\n";

// The page's end: the third site's player value, which is what matches.
constexpr const char8_t kPlayer[] =
    u8"<div id=\"fla_box\"><input type=\"hidden\" id=\"copyUrl\" "
    u8"value=\"http://i7.imgs.example.com/player/swfPlayer.swf?id=1794216&amp;autoplay=0\" /></div>\n"
    u8"<p class=\"info\">主演：孙俪 陈建斌 蔡少芬</p>\n</body></html>\n";

std::string MakePage(bool oneLine) {
  std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页面</title></head><body>\n";
  const std::string block = reinterpret_cast<const char*>(kBlock);
  while (page.size() < 3u * 1024u * 1024u) page += block;
  page += reinterpret_cast<const char*>(kPlayer);
  if (oneLine) {
    for (char& c : page) {
      if (c == '\n') c = ' ';
    }
  }
  return page;
}

void BM_MiniPlayPageWork(benchmark::State& state) {
  const bool oneLine = state.range(0) != 0;
  const std::string page = MakePage(oneLine);
  // On one line the third rule captures from the page's first value=" on,
  // which is no web address: the same scan, and no match.
  const std::string expected = oneLine ? "" : "http://i7.imgs.example.com/player/swfPlayer.swf?id=1794216&amp";
  const RuleSet rules = BuiltInRules("www.tudou.com");
  for (auto _ : state) {
    Text address = ResolvePlay("", page, rules).playerAddress;
    if (address != expected) {
      state.SkipWithError("the third rule did not give the expected outcome");
      break;
    }
    benchmark::DoNotOptimize(address);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
  state.SetLabel(oneLine ? "3 MB page as one line" : "3 MB page");
}
BENCHMARK(BM_MiniPlayPageWork)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rule snapshot each mini play takes: the built-ins and the shipped rules
// file, the file unchanged since the last snapshot (read and compared only) or,
// with Arg(1), parsed afresh each time.
void BM_RuleSnapshot(benchmark::State& state) {
  const std::optional<RuleFileLocation> shipped = ShippedRulesFile();
  if (!shipped) {
    state.SkipWithError("no shipped rules file");
    return;
  }
  const bool fresh = state.range(0) != 0;
  RuleFiles files({*shipped});
  std::vector<Text> reports;
  files.Snapshot("www.tudou.com", &reports);
  for (auto _ : state) {
    if (fresh) files = RuleFiles({*shipped});
    RuleSet rules = files.Snapshot("www.tudou.com", &reports);
    if (rules.size() <= 3 || !reports.empty()) {
      state.SkipWithError("the shipped rules did not load cleanly");
      break;
    }
    benchmark::DoNotOptimize(rules);
  }
  state.SetLabel(fresh ? "file parsed" : "file unchanged");
}
BENCHMARK(BM_RuleSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace plimsar
