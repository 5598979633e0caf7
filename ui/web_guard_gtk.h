// What a page in the GTK toolkit's web views can and cannot do to the program:
// the shared web context and the web views are made here with every
// protection on. A page cannot save anything (each download is cancelled as it
// starts), show a dialog of its own (JavaScript dialogs, printing, file choosers
// and permission prompts are answered without showing anything), grow its web
// process without bound (WebKit's memory-pressure limit ends it), or keep its
// view when a new address is loaded (a web process that no longer answers is
// ended and the address loaded in a fresh one).
#ifndef PLIMSAR_UI_WEB_GUARD_GTK_H_
#define PLIMSAR_UI_WEB_GUARD_GTK_H_

#include <webkit2/webkit2.h>

namespace plimsar {

namespace ui {

// The memory limit of each web process, in MB: past it WebKit ends the process.
inline constexpr unsigned kWebProcessMemoryLimitMb = 512;

// How long a web view's process has to answer before a new address replaces
// it by force, in milliseconds.
inline constexpr unsigned kWebProcessAnswerMs = 500;

// A new web context for every browser of the program: ephemeral (nothing is
// kept between runs), downloads cancelled, web processes under the memory
// limit. The caller owns the reference.
WebKitWebContext* NewGuardedWebContext();

// Makes a web view in `context` whose page can show no dialog and whose process
// may end at any time without harm to the program. Floating, as any new widget.
GtkWidget* NewGuardedWebView(WebKitWebContext* context);

// Loads `uri` (UTF-8) in a view made by NewGuardedWebView; with `html`, shows
// that page instead, with `uri` as its base address. When the page shown
// before does not answer within kWebProcessAnswerMs, its web process is ended
// and the same load made in a fresh one.
void LoadGuarded(WebKitWebView* view, const char* uri, const char* html = nullptr);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_WEB_GUARD_GTK_H_
