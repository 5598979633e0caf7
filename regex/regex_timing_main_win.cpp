// Times the three site rules as mini play runs them (Create, then group 1 of
// match 1, stopping at the first rule that finds something) on the component
// VBScript.RegExp, or on PCRE2 when the third argument is "pcre2", over the
// same generated pages as regex_benchmark.
//   regex_timing [repetitions] [case-name-filter] [pcre2]
// Prints the median and the fastest run of each case in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "regex/regex_object.h"
#include "regex/regex_test_pages.h"

namespace plimsar {

namespace {

using regex_test_pages::Shape;

// Runs the rules over `page`; the group found, or the empty text.
Text RunRules(const Text& page) {
  RegexObject rules[3];
  for (int rule = 0; rule < 3; ++rule) {
    rules[rule].Create(regex_test_pages::kSiteRules[rule], page);
    Text group = rules[rule].GetSubmatchText(1, 1);
    if (!group.empty()) return group;
  }
  return {};
}

}  // namespace

}  // namespace plimsar

using namespace plimsar;


int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string filter = argc > 2 ? argv[2] : "";
  if (argc > 3 && std::string(argv[3]) == "pcre2") ForceRegexEngineForTesting(RegexEngineKind::kPcre2);
  struct Case {
    const char* name;
    std::size_t size;
    Shape shape;
    bool withPlayer;
    std::size_t valueEvery;
    bool valueStarts = false;  // a hostile page of value=" starts instead (MakeValueStartsPage)
  } cases[] = {
      {"page_300k/match", 300 * 1024, Shape::kLines, true, 0},
      {"page_300k/none", 300 * 1024, Shape::kLines, false, 0},
      {"page_3m/match", 3 * 1024 * 1024, Shape::kLines, true, 0},
      {"page_3m/none", 3 * 1024 * 1024, Shape::kLines, false, 0},
      {"one_line_3m/match", 3 * 1024 * 1024, Shape::kOneLine, true, 0},
      {"one_line_3m/none", 3 * 1024 * 1024, Shape::kOneLine, false, 0},
      {"one_line_3m/none_10_inputs", 3 * 1024 * 1024, Shape::kOneLine, false, 300 * 1024},
      {"value_starts_100k/none", 100 * 1024, Shape::kOneLine, false, 0, true},
      {"value_starts_400k/none", 400 * 1024, Shape::kOneLine, false, 0, true},
      {"value_starts_400k/match", 400 * 1024, Shape::kOneLine, true, 0, true},
  };
  RegexObject keepComAlive;  // one COM initialisation across the runs, as in the program
  std::printf("engine %s\n", RegexEngineName().c_str());
  for (const Case& c : cases) {
    if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos) continue;
    const Text page = c.valueStarts ? regex_test_pages::MakeValueStartsPage(c.size, c.withPlayer)
                                    : regex_test_pages::MakePage(c.size, c.shape, c.withPlayer, c.valueEvery);
    std::vector<double> times;
    std::size_t found = 0;
    for (int r = 0; r < repetitions; ++r) {
      auto start = std::chrono::steady_clock::now();
      found = RunRules(page).size();
      auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %10.1f ms  min %10.1f ms  (%d runs, group %zu bytes)\n", c.name,
                times[times.size() / 2], times.front(), repetitions, found);
    std::fflush(stdout);
  }
  return 0;
}
