// The three site rules as mini play runs them (Create, then group 1 of match 1,
// stopping at the first rule that finds something) on generated pages: 300 KB
// and 3 MB of lines, and 3 MB on one line, with the third site's player a
// little before the end or with no player at all; and hostile one-line pages
// made of nothing but starts of the third rule (`value="0;` over and over).
//   scripts/build.sh bench && build/bench/regex/regex_benchmark
#include <benchmark/benchmark.h>

#include "regex/regex_object.h"
#include "regex/regex_test_pages.h"

namespace plimsar {

namespace {

using regex_test_pages::Shape;

// Runs the rules over `page` as mini play does; `withPlayer` says whether one
// of them must find its group.
void RunRulesOn(benchmark::State& state, const Text& page, bool withPlayer) {
  std::size_t found = 0;
  for (auto _ : state) {
    RegexObject rules[3];
    Text group;
    for (int rule = 0; rule < 3 && group.empty(); ++rule) {
      rules[rule].Create(regex_test_pages::kSiteRules[rule], page);
      group = rules[rule].GetSubmatchText(1, 1);
    }
    found = group.size();
    benchmark::DoNotOptimize(group);
  }
  if (withPlayer == (found == 0)) state.SkipWithError("the rules did not find what the page holds");
  state.counters["group_bytes"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void RunRules(benchmark::State& state, std::size_t size, Shape shape, bool withPlayer,
              std::size_t valueEvery = 0) {
  RunRulesOn(state, regex_test_pages::MakePage(size, shape, withPlayer, valueEvery), withPlayer);
}

void RunValueStarts(benchmark::State& state, std::size_t size, bool withEnd) {
  RunRulesOn(state, regex_test_pages::MakeValueStartsPage(size, withEnd), withEnd);
}

constexpr std::size_t k300K = 300 * 1024;
constexpr std::size_t k3M = 3 * 1024 * 1024;

BENCHMARK_CAPTURE(RunRules, page_300k_match, k300K, Shape::kLines, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunRules, page_300k_none, k300K, Shape::kLines, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunRules, page_3m_match, k3M, Shape::kLines, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunRules, page_3m_none, k3M, Shape::kLines, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunRules, one_line_3m_match, k3M, Shape::kOneLine, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunRules, one_line_3m_none, k3M, Shape::kOneLine, false)->Unit(benchmark::kMillisecond);
// The same line with a hidden input every 300 KB: each `value="` on the line
// starts a lazy group that scans to the end of the page.
BENCHMARK_CAPTURE(RunRules, one_line_3m_none_10_inputs, k3M, Shape::kOneLine, false, k300K)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunValueStarts, value_starts_100k_none, 100 * 1024, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunValueStarts, value_starts_400k_none, 400 * 1024, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunValueStarts, value_starts_400k_match, 400 * 1024, true)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace plimsar
