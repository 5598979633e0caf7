// Generated video-site pages for the regex tests and timings: HTML lists with a
// fifth of the text Chinese, a search form near the top (on request also hidden
// inputs further down) and, on request, a player value of the third site a
// little before the end.
#ifndef PLIMSAR_REGEX_REGEX_TEST_PAGES_H_
#define PLIMSAR_REGEX_REGEX_TEST_PAGES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text.h"

namespace plimsar {

namespace regex_test_pages {

// The three site rules in mini play's order.
inline constexpr std::string_view kSiteRules[] = {
    "value=\"http://(.*?)swf\" >",
    ",icode: '(.*?)' ",
    "value=\"(.*?);autoplay=0",
};

// The group of the third rule on a multi-line page made with the player.
inline constexpr std::string_view kPlayerGroup = "http://i7.imgs.example.com/player/swfPlayer.swf?id=2113389&amp";

// The search form's value, where the third rule's group begins on a one-line page.
inline constexpr std::string_view kFormValue = "搜索视频";

enum class Shape { kLines, kOneLine };

// A page of about `size` bytes (code page 936). kOneLine has no line break at
// all. With `valueEvery`, a hidden input with a `value="` stands after about
// every that many bytes (on one line each of them starts a lazy group that runs
// to the end of the page).
inline Text MakePage(std::size_t size, Shape shape, bool withPlayer, std::size_t valueEvery = 0) {
  const char* breakText = shape == Shape::kLines ? "\r\n" : " ";
  Text page;
  page.reserve(size + 512);
  page += "<html><head><title>视频 - 在线观看</title></head><body>";
  page += breakText;
  page += "<form action=\"/search\"><input type=\"text\" name=\"q\" value=\"搜索视频\" /></form>";
  page += breakText;
  const std::size_t tail = withPlayer ? 2048 : 0;
  std::size_t nextValue = valueEvery;
  for (unsigned n = 0; page.size() + tail < size; ++n) {
    if (valueEvery > 0 && page.size() >= nextValue) {
      page += "<input type=\"hidden\" name=\"k";
      page += std::to_string(n);
      page += "\" value=\"";
      page += std::to_string(n * 31);
      page += "\" />";
      page += breakText;
      nextValue += valueEvery;
    }
    std::string id = std::to_string(100000 + n * 7);
    page += "<li class=\"item\"><a href=\"/v/show/id_XMT";
    page += id;
    page += ".html\" title=\"高清视频第";
    page += id;
    page += "集\">精彩片段</a>&nbsp;<span class=\"vcnt\">";
    page += std::to_string(n % 9973);
    page += "</span></li>";
    page += breakText;
  }
  if (withPlayer) {
    page += "<object><param name=\"flashVars\" value=\"http://i7.imgs.example.com/player/swfPlayer.swf?id=2113389"
            "&amp;autoplay=0&amp;width=640\" /></object>";
    page += breakText;
    while (page.size() < size) {
      page += "<p>相关推荐 recommended</p>";
      page += breakText;
    }
  }
  page += "</body></html>";
  return page;
}

// A hostile page: one line of about `size` bytes made of `value="0;` over and
// over. Each `value="` starts the third rule's lazy group, which has to look at
// the whole rest of the line for its end text; with `withEnd` that end text,
// ";autoplay=0", closes the line.
inline Text MakeValueStartsPage(std::size_t size, bool withEnd) {
  Text page;
  page.reserve(size + 16);
  while (page.size() < size) page += "value=\"0;";
  if (withEnd) page += ";autoplay=0";
  return page;
}

}  // namespace regex_test_pages

}  // namespace plimsar

#endif  // PLIMSAR_REGEX_REGEX_TEST_PAGES_H_
