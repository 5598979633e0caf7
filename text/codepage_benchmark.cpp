// Speed of the page decoding: a generated 3 MB UTF-8 page, HTML-like ASCII
// around Chinese text that makes up about a fifth of its characters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "text/codepage.h"
#include "text/text.h"

namespace plimsar {

namespace {

// Builds the page once, on first use, and keeps it for the process; the fixed seed 42 makes every
// run measure the same bytes.
const std::string& Utf8Page() {
  static const std::string page = [] {
    std::mt19937 random(42);
    const char* const snippets[] = {
        "<div class=\"item\"><a href=\"http://v.example.com/v_show/id_XMTIzNDU2Nzg5.html\" target=\"_blank\">",
        "</a></div>\n",
        "<li class=\"v-meta\"><span class=\"num\">12,345</span><span class=\"sep\">|</span>",
        "<script type=\"text/javascript\">var flashvars = {vid: \"123456\", autoplay: 0};</script>\n",
        "<img src=\"http://img.example.com/thumb/0123456789abcdef.jpg\" alt=\"",
        "\" width=\"120\" height=\"90\" />",
        "<p class=\"desc\">",
        "</p>\n",
    };
    std::string page;
    // Both counters count characters: UTF-16 units for the Chinese runs, and bytes for the
    // snippets, which are all ASCII.
    long chinese = 0;
    long total = 0;
    while (page.size() < 3 * 1024 * 1024) {
      // A Chinese run is added whenever Chinese characters are under a fifth of the total. For
      // example, after a 100-character snippet (chinese 0, total 100), runs follow until chinese
      // reaches 25, since 5 × 25 ≥ 100 + 25.
      if (chinese * 5 < total) {
        // A run of common characters (GB2312 level 1, rows B0..D7).
        std::string gbk;
        // Run length is 4 to 16 two-byte codes.
        const int run = 4 + static_cast<int>(random() % 13);
        for (int i = 0; i < run; ++i) {
          gbk.push_back(static_cast<char>(0xB0 + random() % 40));
          gbk.push_back(static_cast<char>(0xA1 + random() % 90));
        }
        // The codes are decoded from code page 936 and then written as UTF-8, so the page holds
        // real multi-byte UTF-8 sequences.
        const std::u16string units = ToUtf16(CodePage::kGbk, gbk);
        page += FromUtf16(CodePage::kUtf8, units);
        chinese += static_cast<long>(units.size());
        total += static_cast<long>(units.size());
      } else {
        const std::string snippet = snippets[random() % (sizeof snippets / sizeof snippets[0])];
        page += snippet;
        total += static_cast<long>(snippet.size());
      }
    }
    return page;
  }();
  return page;
}

const std::string& GbkPage() {
  // Converted once with Utf8TextToAnsi, so the decoding benchmark below times only ToUtf16.
  static const std::string page = Utf8TextToAnsi(Utf8Page());
  return page;
}

void BM_Utf8TextToAnsi(benchmark::State& state) {
  const std::string& page = Utf8Page();
  for (auto _ : state) {
    Text text = Utf8TextToAnsi(page);
    // DoNotOptimize keeps the result alive, so the conversion is not dropped as unused.
    benchmark::DoNotOptimize(text.data());
  }
  // Throughput counts page bytes per iteration, so the benchmarks compare per input byte.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_Utf8TextToAnsi);

// The same result in two steps, for comparison with the fused pass.
void BM_Utf8ToGbkTwoSteps(benchmark::State& state) {
  const std::string& page = Utf8Page();
  for (auto _ : state) {
    // The two steps build an intermediate UTF-16 string that the fused pass avoids.
    std::string text = FromUtf16(CodePage::kGbk, ToUtf16(CodePage::kUtf8, page));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_Utf8ToGbkTwoSteps);

void BM_Cp936ToUtf16(benchmark::State& state) {
  const std::string& page = GbkPage();
  for (auto _ : state) {
    std::u16string units = ToUtf16(CodePage::kGbk, page);
    benchmark::DoNotOptimize(units.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_Cp936ToUtf16);

void BM_Utf16ToCp936(benchmark::State& state) {
  // Decoded outside the loop, so only the encoding is timed.
  const std::u16string units = ToUtf16(CodePage::kGbk, GbkPage());
  for (auto _ : state) {
    std::string text = FromUtf16(CodePage::kGbk, units);
    benchmark::DoNotOptimize(text.data());
  }
  // Two bytes per UTF-16 unit, giving the input size in bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(units.size() * 2));
}
BENCHMARK(BM_Utf16ToCp936);

}  // namespace

}  // namespace plimsar
