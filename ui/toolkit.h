// The form toolkit the program's windows are built with: top-level windows made
// from fixed forms (window settings plus a table of controls), their controls,
// their notifications, dialog-mode loading, queued destruction, the message loop
// and the few platform services the windows use (message boxes, the shell,
// system-wide hotkeys, OLE).
//
// The handlers of the program are written against this layer only. The Win32
// implementation (toolkit_win.h) and the GTK one (toolkit_gtk.h) make real
// windows; FakeToolkit (fake_toolkit.h) runs the same handlers headless in
// tests. Every implementation passes the contract suite of toolkit_contract.h.
//
// Every text here is a code page 936 text, names of controls included.
#ifndef PLIMSAR_UI_TOOLKIT_H_
#define PLIMSAR_UI_TOOLKIT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace plimsar {

namespace ui {

// Kinds of control a form can hold.
enum class ControlKind {
  kGroupBox,          // a frame with no title; parent of other controls
  kLabel,             // static text on its own background
  kTransparentLabel,  // text only; what lies behind shows through
  kEdit,              // single-line edit box
  kPushButton,        // the system's push button
  kStyledButton,      // a push button drawn by the toolkit (flat, coloured)
  kPictureBox,        // a JPEG drawn at natural size from the top-left, clipped
  kWebBrowser,        // the system's web browser control
};

// Border of a top-level window.
enum class Border {
  kNone,             // no frame, no title bar
  kNormalResizable,  // sizing frame and title bar
  kNormalFixed,      // thin frame and title bar, not resizable
};

// A colour as 0xRRGGBB, or one of the two special values below.
using Color = std::uint32_t;
// The kind's own default colour.
inline constexpr Color kDefaultColor = 0xFF000000u;
// The system's button-face colour.
inline constexpr Color kButtonFaceColor = 0xFF000001u;

// GB2312_CHARSET of the Windows font API.
inline constexpr int kGb2312Charset = 134;

// A font; an empty face means the system's default GUI font.
struct FontForm {
  Text face;
  int height = 0;  // character height in pixels
  bool bold = false;
  int charset = 0;
};

// One control of a form. Positions are pixels relative to the parent's client
// area.
struct ControlForm {
  Text name;    // e.g. "编辑框1"
  ControlKind kind = ControlKind::kLabel;
  Text parent;  // the name of the parent control; empty for the window itself
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  Text text;    // caption text; for a web browser the address it starts on
  bool visible = true;
  Color textColor = kDefaultColor;
  Color backColor = kDefaultColor;
  FontForm font;
  // Picture boxes: the JPEG bytes to draw.
  const std::uint8_t* picture = nullptr;
  std::size_t pictureSize = 0;
};

// A control of `kind` named `name` under `parent` (empty for the window) at the
// given place and size, with `text`; everything else at its default.
inline ControlForm MakeControl(std::string_view name, ControlKind kind, std::string_view parent, int left,
                               int top, int width, int height, std::string_view text = {}) {
  ControlForm c;
  c.name = Text(name);
  c.kind = kind;
  c.parent = Text(parent);
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.text = Text(text);
  return c;
}

// A rectangle in screen pixels.
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// A window form. `controls` lists each parent's children in stacking order: the
// first child of a parent lies in front of the ones after it.
struct WindowForm {
  Text name;      // e.g. "MainWindow"
  Text caption;
  int outerWidth = 0;
  int outerHeight = 0;
  Border border = Border::kNormalResizable;
  bool minimizeBox = true;
  bool maximizeBox = true;
  bool dragAnywhere = false;  // a left press on the window, a label, a group box
                              // or a picture box moves the window
  bool topmost = false;
  bool visible = true;        // shown when loaded: at `placement`, else centred
  // The outer rectangle to show the window at, moved and shrunk onto the
  // nearest monitor's work area where it is not fully on one (FitOnWorkAreas);
  // none: centred on the screen.
  std::optional<ScreenRect> placement;
  // The control that has the keyboard when the window is first activated; empty
  // for the first control of the form that takes the keyboard (edit box or
  // button, visible). Later activations give it back to the control that had it.
  Text initialFocus;
  // Esc pressed while the window has the keyboard acts as its close box: a
  // queued destruction request, so `destroying` is raised as for the close box.
  bool escapeCloses = false;
  std::vector<ControlForm> controls;
};

class Window;

// The notifications a window raises. Any of them may be left empty.
struct WindowEvents {
  // Raised first of all, before `created`, with the window being loaded, so
  // that the handlers (created among them) can act on it before Load returns.
  std::function<void(Window& window)> attached;
  std::function<void()> created;         // all controls exist, not yet shown
  std::function<void()> moved;
  // The client size changed, whoever changed it (the program, the window
  // manager, maximize, the sizing frame): raised once per new client size, after
  // the size is applied; also once at load.
  std::function<void()> sizeChanged;
  std::function<void()> firstActivated;  // first activation, after the first paint
  std::function<void()> destroying;      // the window will be destroyed
  std::function<void(const Text& control)> clicked;
  std::function<void(const Text& control, int keyCode, int unused)> keyDown;
  std::function<void(const Text& control, int first, int second)> feedback;
  std::function<void(const Text& control)> documentReady;  // a browser's document is ready
  // Esc pressed while the window has the keyboard, in a form without
  // escapeCloses; the key then goes no further.
  std::function<void()> escapePressed;
  // Something was dropped on the window (anywhere on it, the controls
  // included): `text` is a text/uri-list when `uriList`, else plain text. While
  // this is empty the window takes no drops.
  std::function<void(const Text& text, bool uriList)> dropped;
};

// A control of a loaded window.
class Control {
 public:
  virtual ~Control() = default;

  // The control's name in its form.
  virtual const Text& Name() const = 0;

  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;

  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int left) = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;

  // The caption of a label or button, the contents of an edit box.
  virtual Text GetText() const = 0;
  virtual void SetText(std::string_view text) = 0;

  // Web browsers: the address last set. Setting it navigates there, also when
  // it is the address shown already.
  virtual Text Address() const = 0;
  virtual void SetAddress(std::string_view address) = 0;
  // Web browsers: shows the player at `address` as if it were embedded in a
  // page at `referer`: the engine's request for the player carries that
  // Referer. Address() is then `address`. An empty `referer` is SetAddress.
  virtual void SetPlayerAddress(std::string_view address, std::string_view referer) = 0;
};

// A loaded top-level window. The toolkit owns it and keeps the object until the
// toolkit itself goes, so a pointer stays valid after the window is destroyed;
// from then on Exists() is false and every other call does nothing.
class Window {
 public:
  virtual ~Window() = default;

  virtual const Text& Name() const = 0;
  virtual bool Exists() const = 0;

  // The control of that name; nullptr when the form has none.
  virtual Control* FindControl(std::string_view name) = 0;

  virtual Text Caption() const = 0;
  virtual void SetCaption(std::string_view caption) = 0;

  // Changing the border keeps the outer rectangle; the client area changes with
  // it and the size-changed notification follows.
  virtual Border GetBorder() const = 0;
  virtual void SetBorder(Border border) = 0;

  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;

  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;

  virtual bool Topmost() const = 0;
  virtual void SetTopmost(bool topmost) = 0;

  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  // The outer rectangle (frame included) where the window is, or was last
  // shown when hidden; zeros once destroyed.
  virtual ScreenRect OuterBounds() const = 0;

  // A shown window comes back from being minimised and to the front of the
  // desktop with the keyboard, as when the user picks it. A hidden one stays
  // hidden.
  virtual void BringToFront() = 0;

  // Queues the destruction: the caller runs to its end, then the message loop
  // (or a nested one) destroys the window, raising `destroying`.
  virtual void RequestDestroy() = 0;

  // Raises the feedback notification of control `control` synchronously.
  virtual void SendFeedback(std::string_view control, int first, int second) = 0;

  // The platform's handle of the window (HWND on Windows), for the platform
  // services below; 0 in the fake.
  virtual std::uintptr_t NativeHandle() const = 0;
};

// Message box styles and answers, as the Windows API numbers them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Initialises OLE for the calling (GUI) thread; false when that fails.
  virtual bool InitializeOle() = 0;
  virtual void UninitializeOle() = 0;

  // Creates the window and its controls (browsers start loading their start
  // address), raises created, moved and size-changed, then, when the window still
  // exists and the form says visible, shows it at its placement (else centred)
  // and activated; the first
  // activation raises firstActivated after the first paint. Returns the window
  // (owned by the toolkit); it may no longer exist when a handler ended it.
  virtual Window* Load(const WindowForm& form, WindowEvents events) = 0;

  // Loads the window as Load does, disables every other existing top-level
  // window of the program (remembering whether each was enabled), runs a nested
  // message loop until the window has been destroyed, then gives the others
  // their enabled state back.
  virtual void LoadDialog(const WindowForm& form, WindowEvents events) = 0;

  // While on, destroying the last existing window posts the quit message (0).
  virtual void SetQuitOnLastWindow(bool on) = 0;

  // Whether any window of the program exists.
  virtual bool AnyWindowExists() const = 0;

  // Runs the message loop until the quit message; returns its code.
  virtual int RunMessageLoop() = 0;

  // A message box with no owner window, `style` | MB_TASKMODAL; runs its own
  // nested loop. Returns the button pressed (kIdOk, kIdYes, kIdNo, ...). When
  // the box closes, the program's window that was active before it (if it still
  // exists, shown and enabled) is active again, so typing goes on where it was.
  virtual int ShowMessageBox(std::string_view text, std::string_view title, int style) = 0;

  // Opens `address` with the shell's default handler ("open" verb,
  // SW_SHOWNORMAL), the owner being a top-level window titled "Microsoft
  // Internet Explorer" when one exists. The result is not reported.
  virtual void OpenWithShell(std::string_view address) = 0;

  // Installs, once per owner, an intercept that sees the owner's system hotkey
  // messages before its normal processing and passes each hotkey id to
  // `onHotkey`.
  virtual void InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) = 0;

  // Registers a system-wide hotkey for `owner`; false when the system refuses.
  virtual bool RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) = 0;

  // Ends the process at once with `code`; never returns.
  [[noreturn]] virtual void ExitProcess(int code) = 0;

  // Runs `call` on the GUI thread, after the calls posted before it, from the
  // message loop or any nested loop (dialogs, message boxes). The one call of
  // the toolkit that any thread may make, for as long as the toolkit exists;
  // calls still waiting when the toolkit goes are dropped.
  virtual void PostToGuiThread(std::function<void()> call) = 0;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_TOOLKIT_H_
