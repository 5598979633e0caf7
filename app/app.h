// The running program's shared state: the toolkit its windows are made with,
// MainWindow, the global CounterRegex, the hotkey ids, and the paths of the two
// settings values. Handlers in other folders (mini play, the notices) reach the
// program through these.
#ifndef PLIMSAR_APP_APP_H_
#define PLIMSAR_APP_APP_H_

#include <string_view>

#include "regex/regex_object.h"
#include "text/text.h"
#include "ui/toolkit.h"

// The settings key every value of the program lives under.
inline constexpr std::string_view SettingsKey = "software\\Zelvio";
// Exists once the share page has been visited (its content is never read).
inline constexpr std::string_view FirstRunFlag = "software\\Zelvio\\第一次运行";
// "关" once the tutorial has been shown in this run; "开" after MainWindow closed.
inline constexpr std::string_view TutorialFlag = "software\\Zelvio\\图文教程";

// Names of MainWindow's controls, as its form names them.
inline constexpr std::string_view kCounterBrowser = "超文本浏览框2";  // hidden, first-run visit
inline constexpr std::string_view kSearchBar = "分组框1";
inline constexpr std::string_view kAddressBox = "编辑框1";
inline constexpr std::string_view kHotkeyLabel = "标签1";            // receives hotkey feedback
inline constexpr std::string_view kMiniPlayButton = "超级按钮1";
inline constexpr std::string_view kSearchBarStrip = "标签2";
inline constexpr std::string_view kPlayerBrowser = "超文本浏览框1";

// The toolkit of the running program (set by RunProgram, or UseToolkit in
// tests). Calling it before either is a programming error.
ui::Toolkit& ProgramToolkit();

// Makes `toolkit` the program's toolkit and clears the program state (MainWindow,
// hotkey registrations); RunProgram does this itself.
void UseToolkit(ui::Toolkit& toolkit);

// The program's main window once loaded; nullptr before. The object outlives the
// window (see ui::Window), so check Exists() where it matters.
extern ui::Window* MainWindow;

// The usage counter's regular-expression object: created by start-up before any
// window, released at shutdown; nullptr outside that span.
extern RegexObject* CounterRegex;

// Ids of the F11 (search bar) and F10 (title bar) hotkey registrations; 0 for a
// registration that failed or was not made.
extern int SearchBarHotkeyId;
extern int TitleBarHotkeyId;

// Loads TutorialWindow in dialog mode without a parent and returns once it has
// been destroyed. The caller hides MainWindow first.
void LoadTutorialWindow();

#endif  // PLIMSAR_APP_APP_H_
