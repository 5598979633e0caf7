/*
 * Builds the two local player pages as UTF-8 strings. Each starts with the shared head, which
 * fills the view in black, then holds either a full-size iframe on the address or a notice band
 * across the middle. Every piece of caller text passes through HtmlEscaped before it is spliced
 * in.
 */
#include "ui/player_pages.h"

namespace plimsar {

namespace ui {

namespace {

// The UTF-8 bytes of a u8 literal (narrow literals are code page 936 here).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// What every local page starts with: UTF-8, no margin, the page filled.
constexpr std::string_view kHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
    "html,body{margin:0;height:100%;overflow:hidden;background:#000}"
    "iframe{display:block;border:0;width:100%;height:100%}"
    ".notice{position:absolute;left:0;right:0;top:50%;transform:translateY(-50%);text-align:center;"
    "background:#37474f;padding:24px 12px;color:#eceff1;font:15px sans-serif;word-break:break-all}"
    "</style></head><body>";

}  // namespace

// Works byte by byte, because the five replaced characters are ASCII and UTF-8 never uses ASCII
// bytes inside a multi-byte character, so other characters pass through whole.
std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string EmbeddingPageHtml(std::string_view utf8Address) {
  // Escaping keeps query strings intact inside the attribute: a=1&b=2 becomes a=1&amp;b=2, which
  // the engine reads back as the same address.
  return std::string(kHead) + "<iframe src=\"" + HtmlEscaped(utf8Address) +
         "\" allow=\"autoplay; fullscreen; encrypted-media; picture-in-picture\" allowfullscreen></iframe></body></html>";
}

std::string CannotShowPageHtml(std::string_view utf8Address, std::string_view mimeType) {
  // The type in full-width parentheses appears only when one is given; U8 keeps the Chinese text
  // UTF-8 whatever the code page of narrow literals.
  return std::string(kHead) + "<div class=\"notice\"><p>" + U8(u8"无法播放：浏览器不能显示此播放器的内容") +
         (mimeType.empty() ? std::string() : U8(u8"（") + HtmlEscaped(mimeType) + U8(u8"）")) + U8(u8"。") +
         "</p><p>" + HtmlEscaped(utf8Address) + "</p></div></body></html>";
}

}  // namespace ui

}  // namespace plimsar
