// The GTK 3 implementation of the form toolkit: real top-level windows with
// absolutely placed controls, WebKitGTK web views as the browsers, GTK message
// dialogs, the desktop's URI handlers as the shell, and system-wide hotkeys as
// key grabs on the X root window. Texts cross into GTK as UTF-8 (converted from
// code page 936 with text/codepage) and come back as code page 936.
#ifndef PLIMSAR_UI_TOOLKIT_GTK_H_
#define PLIMSAR_UI_TOOLKIT_GTK_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/posted_calls.h"
#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

class GtkFormWindow;
class GlobalHotkeys;

// The toolkit of the program's GUI thread. One per process; every call must come
// from the thread that made it. The X11 backend is used (through XWayland on a
// Wayland desktop), since system-wide hotkeys need X key grabs.
class GtkToolkit : public Toolkit {
 public:
  // Opens the display of $DISPLAY; Ready() tells whether that worked.
  GtkToolkit();
  ~GtkToolkit() override;
  GtkToolkit(const GtkToolkit&) = delete;
  GtkToolkit& operator=(const GtkToolkit&) = delete;

  // Whether GTK could open the display. Nothing else may be called when not.
  bool Ready() const { return ready_; }

  bool InitializeOle() override { return true; }
  void UninitializeOle() override {}
  Window* Load(const WindowForm& form, WindowEvents events) override;
  void LoadDialog(const WindowForm& form, WindowEvents events) override;
  void SetQuitOnLastWindow(bool on) override { quitOnLastWindow_ = on; }
  bool AnyWindowExists() const override;
  int RunMessageLoop() override;
  int ShowMessageBox(std::string_view text, std::string_view title, int style) override;
  void OpenWithShell(std::string_view address) override;
  void InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) override;
  bool RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) override;
  [[noreturn]] void ExitProcess(int code) override;
  // An idle source of the default main context runs the posted calls.
  void PostToGuiThread(std::function<void()> call) override;

  // Dispatches pending events and callbacks without waiting, then returns.
  static void DispatchPending();
  // Dispatches events and callbacks, waiting for them, until `done` holds or
  // `rounds` waits of at most 50 ms have passed (a bound against hanging, for
  // tests and tools); returns done().
  static bool DispatchUntil(const std::function<bool()>& done, int rounds = 400);

  // The GtkWidget* of a control of a loaded window (the web view of a browser),
  // nullptr when there is none; for tests that look at the real widgets.
  static void* ControlWidget(Window& window, std::string_view control);
  // The address a browser shows (its web view's URI) as UTF-8.
  static std::string BrowserLocation(Window& window, std::string_view control);
  // The name of the window's control that has GTK's keyboard focus; empty when
  // none has.
  static Text FocusedControlName(Window& window);
  // Whether the window manager has carried out the toolkit's last move, resize
  // or frame change of the window and a new client size has been reported
  // (always true for a hidden window).
  static bool Settled(Window& window);

  // The frame a window manager draws around a decorated window, in pixels.
  struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Frame&) const = default;
  };

 private:
  friend class GtkFormWindow;
  friend class GtkFormControl;
  GtkFormWindow& Create(const WindowForm& form, WindowEvents events);
  void WindowDestroyed(GtkFormWindow& window);
  void PostQuit(int code);
  // Ends the program as its user would: closes an open message box and every
  // window through its close box. Called from the main loop on SIGTERM, SIGINT
  // and SIGHUP.
  void CloseEverything();
  static int OnEndSignal(void* self);
  // The web context every browser shares (WebKitWebContext*): ephemeral, so
  // nothing is kept between runs or shared between tests, and guarded
  // (web_guard_gtk.h).
  void* WebContext();

  bool ready_ = false;
  bool quitOnLastWindow_ = false;
  bool quitPending_ = false;
  int quitCode_ = 0;
  std::vector<std::unique_ptr<GtkFormWindow>> windows_;
  std::unique_ptr<GlobalHotkeys> hotkeys_;
  void* webContext_ = nullptr;
  std::vector<unsigned> endSignalSources_;  // the GLib sources of the end signals
  bool ending_ = false;                     // an end signal came
  void* messageBox_ = nullptr;              // the GtkWidget* of the open message box, if any
  // Calls posted from other threads; shared with the idle sources that run them.
  std::shared_ptr<PostedCalls> calls_ = std::make_shared<PostedCalls>();
  // The last frame seen per decorated border (resizable, fixed), so that the
  // next window starts with the right client size.
  Frame knownFrames_[2];
  bool frameKnown_[2] = {false, false};
};

// A code page 936 text as UTF-8 for GTK.
std::string Utf8Of(std::string_view text);
// UTF-8 from GTK as a code page 936 text.
Text TextOfUtf8(std::string_view utf8);

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_TOOLKIT_GTK_H_
