// The two small local pages a player browser may show instead of the player's
// own address: the embedding page that gives the player its Referer, and the
// page that says the engine cannot show what the player address answered.
// Both are UTF-8 HTML, for engines that take a page as text.
#ifndef PLIMSAR_UI_PLAYER_PAGES_H_
#define PLIMSAR_UI_PLAYER_PAGES_H_

#include <string>
#include <string_view>

namespace plimsar {

namespace ui {

// `utf8` with &, <, >, " and ' written as character references, so that it
// stays text inside an element or a quoted attribute.
std::string HtmlEscaped(std::string_view utf8);

// A page whose only content is the player at `utf8Address`, in an iframe that
// fills it. Loaded with the referer as its own address, the engine's request
// for the player carries that Referer and the player sees that page as its
// embedder.
std::string EmbeddingPageHtml(std::string_view utf8Address);

// A short page in Chinese, a band across its middle, saying that the engine cannot show the content
// (of type `mimeType`) of the player at `utf8Address`, naming the address.
std::string CannotShowPageHtml(std::string_view utf8Address, std::string_view mimeType);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_PLAYER_PAGES_H_
