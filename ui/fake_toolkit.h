// An in-memory Toolkit for tests: the program's handlers run against it headless
// with the semantics of the real windows (notification order, queued
// destruction, nested loops, dialog mode, quit-on-last-window, hotkeys), and the
// test plays the user through the simulated actions below and reads what the
// program did from the records.
//
// Geometry: a window's outer size is the form's; its client area is the outer
// size less the frame of its border:
//   kNormalResizable  16 wide (8 + 8), 39 tall (31 title bar and top frame + 8)
//   kNormalFixed       6 wide (3 + 3), 29 tall (26 + 3)
//   kNone              0, 0
// Windows are centred on a screen of kScreenWidth x kScreenHeight, or shown at
// their form's placement, fitted onto that screen (its whole area is the work
// area).
//
// Activation and keyboard: showing an enabled window activates it; a hidden or
// destroyed window is no longer active; a message box takes the activation
// while it is open and gives it back when it closes. Each window remembers the
// control with the keyboard (the form's initial focus, else its first edit box
// or button; a clicked one takes it); keys typed go to the active window's one.
//
// Loops: posted actions (queued destructions, Post, and the calls other threads
// post with PostToGuiThread) are carried out in order by RunMessageLoop and by
// every nested loop (message boxes, LoadDialog). While `awaitCalls` says so, a
// loop with nothing else to do waits for a call from another thread. When a
// loop has nothing posted and no quit, it takes the next scripted user action
// (Script); when there is none either, it ends with a recorded error instead of
// waiting for a user who will never come (RunMessageLoop then returns
// kLoopStalled, LoadDialog returns with its window still open).
//
// ExitProcess records the code and throws FakeExit, which the test catches where
// the real process would have ended.
#ifndef PLIMSAR_UI_FAKE_TOOLKIT_H_
#define PLIMSAR_UI_FAKE_TOOLKIT_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ui/posted_calls.h"
#include "ui/toolkit.h"

namespace plimsar {

namespace ui {

// Thrown by FakeToolkit::ExitProcess in place of ending the process.
struct FakeExit {
  int code = 0;
};

// One message box the program showed.
struct FakeMessageBox {
  Text text;
  Text title;
  int style = 0;  // as the program passed it (MB_TASKMODAL is the toolkit's)
  int answer = 0;
};

// One RegisterHotKey call.
struct FakeHotkey {
  Text owner;  // the owner window's name
  int id = 0;
  unsigned modifiers = 0;
  unsigned virtualKey = 0;
  bool accepted = false;
  Window* ownerWindow = nullptr;
};

class FakeWindow;

// A control of a fake window.
class FakeControl : public Control {
 public:
  FakeControl(FakeWindow& window, const ControlForm& form);

  const Text& Name() const override { return form_.name; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetLeft(int left) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  Text GetText() const override { return text_; }
  void SetText(std::string_view text) override;
  Text Address() const override { return address_; }
  void SetAddress(std::string_view address) override;
  void SetPlayerAddress(std::string_view address, std::string_view referer) override;

  // Browsers: the referer of the last navigation (empty for none).
  const Text& Referer() const { return referer_; }
  // The form the control was made from.
  const ControlForm& Form() const { return form_; }
  ControlKind Kind() const { return form_.kind; }
  // Browsers: every address navigated to, the start address first.
  const std::vector<Text>& Navigations() const { return navigations_; }

 private:
  FakeWindow& window_;
  ControlForm form_;
  bool visible_;
  int left_, top_, width_, height_;
  Text text_;
  Text address_;
  Text referer_;
  std::vector<Text> navigations_;
};

class FakeToolkit;

// A top-level window of the fake toolkit.
class FakeWindow : public Window {
 public:
  FakeWindow(FakeToolkit& toolkit, const WindowForm& form, WindowEvents events);

  const Text& Name() const override { return form_.name; }
  bool Exists() const override { return exists_; }
  Control* FindControl(std::string_view name) override;
  Text Caption() const override { return caption_; }
  void SetCaption(std::string_view caption) override;
  Border GetBorder() const override { return border_; }
  void SetBorder(Border border) override;
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  bool Topmost() const override { return topmost_; }
  void SetTopmost(bool topmost) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  ScreenRect OuterBounds() const override;
  void BringToFront() override;
  void RequestDestroy() override;
  void SendFeedback(std::string_view control, int first, int second) override;
  std::uintptr_t NativeHandle() const override { return 0; }

  // The form the window was made from.
  const WindowForm& Form() const { return form_; }
  // The control of that name as a FakeControl; nullptr when there is none.
  FakeControl* Find(std::string_view name);
  int OuterLeft() const { return left_; }
  int OuterTop() const { return top_; }
  int OuterWidth() const { return outerWidth_; }
  int OuterHeight() const { return outerHeight_; }
  // Every caption set after loading, in order.
  const std::vector<Text>& CaptionLog() const { return captionLog_; }
  // Every always-on-top setting made after loading, in order.
  const std::vector<bool>& TopmostLog() const { return topmostLog_; }
  // How often each notification was raised.
  int DestroyingCount() const { return destroyingCount_; }
  int FirstActivatedCount() const { return firstActivatedCount_; }
  int SizeChangedCount() const { return sizeChangedCount_; }
  // How often BringToFront reached the shown window.
  int BroughtToFrontCount() const { return broughtToFrontCount_; }
  // Whether a left press on the named control (or the window's surface, for an
  // empty name) would move the window under the form's drag-anywhere setting.
  bool IsDragHandle(std::string_view control) const;
  // Whether the control and all its parents are visible, with the window.
  bool ControlShown(const FakeControl& control) const;
  // The control with the keyboard while the window is active; nullptr when the
  // window is not active or no control takes the keyboard.
  FakeControl* Focused();

 private:
  friend class FakeToolkit;
  friend class FakeControl;

  void Raise(const std::function<void()>& notification);
  void Show();
  void ResizeOuter(int width, int height);
  void Destroy();
  // The control that takes the keyboard when the window is activated.
  FakeControl* FocusTarget();

  FakeToolkit& toolkit_;
  WindowForm form_;
  WindowEvents events_;
  std::vector<std::unique_ptr<FakeControl>> controls_;
  Text caption_;
  Border border_;
  bool exists_ = true;
  bool destroying_ = false;
  bool visible_ = false;
  bool enabled_ = true;
  bool topmost_;
  bool activated_ = false;
  int left_ = 0, top_ = 0, outerWidth_, outerHeight_;
  std::vector<Text> captionLog_;
  std::vector<bool> topmostLog_;
  int destroyingCount_ = 0, firstActivatedCount_ = 0, sizeChangedCount_ = 0, broughtToFrontCount_ = 0;
  std::function<void(int)> hotkeyIntercept_;
  FakeControl* focused_ = nullptr;
};

// The in-memory toolkit.
class FakeToolkit : public Toolkit {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 800;
  // RunMessageLoop's result when its loop ran dry without a quit message.
  static constexpr int kLoopStalled = -1;
  // Frame sizes (outer minus client) of each border.
  static int FrameWidth(Border border);
  static int FrameHeight(Border border);

  FakeToolkit();
  ~FakeToolkit() override;

  // Toolkit.
  bool InitializeOle() override;
  void UninitializeOle() override;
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
  void PostToGuiThread(std::function<void()> call) override;

  // --- Test set-up ---

  // While set and true, a loop (main, nested, RunPending, RunUntil) that has
  // nothing else to do waits for a call posted from another thread, at most
  // kCallWaitSeconds each time, instead of going idle: set it to "a worker of
  // the program is still running".
  std::function<bool()> awaitCalls;
  static constexpr int kCallWaitSeconds = 30;

  // Answers each message box; it runs while the box is open (inside its nested
  // loop: whatever it raises, and whatever that posts, is handled before the box
  // closes) and returns the button pressed. Without it a box is answered with
  // its first button (OK, Yes, Abort or Retry).
  std::function<int(const Text& text, const Text& title, int style)> messageBoxAnswerer;
  // Called when a window loaded in dialog mode has been shown, before its nested
  // loop starts; it may click the dialog's buttons.
  std::function<void(FakeWindow& dialog)> dialogHook;
  // Makes InitializeOle fail.
  bool oleFails = false;
  // The system refuses every later hotkey registration of this virtual key (as
  // when another program holds it).
  void RefuseHotkey(unsigned virtualKey) { refusedKeys_.insert(virtualKey); }
  // Queues a user action, taken by a loop (main or nested) when it has nothing
  // posted to carry out.
  void Script(std::function<void()> action) { script_.push_back(std::move(action)); }

  // --- Records ---

  const std::vector<FakeMessageBox>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<Text>& ShellOpens() const { return shellOpens_; }
  const std::vector<FakeHotkey>& Hotkeys() const { return hotkeys_; }
  // Misuse and stalls the fake noticed (a dialog nobody closed, a loop that ran
  // dry, an unbalanced OLE uninitialisation, ...). Empty in a sound run.
  const std::vector<std::string>& Errors() const { return errors_; }
  // The code given to ExitProcess, if it was called.
  std::optional<int> ExitCode() const { return exitCode_; }
  // How many OLE initialisations are outstanding.
  int OleDepth() const { return oleDepth_; }
  // Whether the quit message is posted and not yet taken, and its code.
  bool QuitPosted() const { return quitPosted_; }
  int QuitCode() const { return quitCode_; }
  // How many loops run now: the main loop, message boxes and dialogs.
  int LoopDepth() const { return depth_; }

  // The program's active window; nullptr when none is (a message box is open,
  // or the active one was hidden or destroyed).
  FakeWindow* ActiveWindow() const { return active_; }

  // The most recently loaded window of that name (an existing one before a
  // destroyed one); nullptr when none was loaded.
  FakeWindow* Find(std::string_view name);
  // Every window loaded, in loading order.
  std::vector<FakeWindow*> Windows();

  // --- Simulated user actions. Each returns whether it reached the program (a
  // hidden, disabled or destroyed target does not), then carries out what is
  // posted, as the loop dispatching it would. ---

  // A click on a button (or any control) of the window.
  bool Click(Window& window, std::string_view control);
  // A key pressed down in a control (the edit box).
  bool KeyDown(Window& window, std::string_view control, int keyCode);
  // The hotkey of that id pressed: reaches the owner's intercept only while it
  // is registered (accepted) and the owner exists.
  bool PressHotkey(int id);
  // The key of an accepted registration pressed (modifiers as registered).
  bool PressKey(unsigned virtualKey, unsigned modifiers = 0);
  // A key typed on the keyboard, no modifiers: a registered hotkey reaches its
  // owner as PressKey; any other key goes to the active window: Esc closes it
  // when its form says escapeCloses, else raises its escapePressed when it has
  // one; other keys reach the keyDown of its edit box when that has the
  // keyboard.
  bool Type(unsigned virtualKey);
  // The user resizes the window so that its client area is w x h.
  bool ResizeClient(Window& window, int width, int height);
  // The user moves the window so that its outer top-left is at (left, top).
  bool MoveOuter(Window& window, int left, int top);
  // The user maximizes the window: its outer rectangle becomes the screen.
  bool Maximize(Window& window);
  // A browser of the window reports its document ready.
  bool DocumentReady(Window& window, std::string_view control);
  // Something dropped on the window: reaches its `dropped` notification while
  // the window is shown and enabled and has one.
  bool Drop(Window& window, std::string_view text, bool uriList);
  // The close box: a destruction request, carried out at once.
  bool Close(Window& window);
  // Posts an action to the thread's queue.
  void Post(std::function<void()> action);
  // Carries out everything posted, in order, also what that posts in turn.
  void RunPending();
  // Carries out what is posted and the scripted user actions until `done`
  // holds; false when nothing is left to do and it still does not.
  bool RunUntil(const std::function<bool()>& done);

 private:
  friend class FakeWindow;
  enum class LoopEnd { kDone, kQuit, kStalled };

  // Runs a loop until `done` holds, the quit message is next, or nothing is
  // left to do (scripted user actions count only with `useScript`). A `nested`
  // loop counts in LoopDepth; without it the loop already running dispatches.
  LoopEnd Pump(const std::function<bool()>& done, bool useScript, bool nested);
  // Waits, while awaitCalls says so, for a call from another thread; whether
  // one is queued.
  bool AwaitCall();
  void WindowDestroyed();
  FakeWindow& Create(const WindowForm& form, WindowEvents events);
  void Error(std::string what) { errors_.push_back(std::move(what)); }

  std::vector<std::unique_ptr<FakeWindow>> windows_;
  std::deque<std::function<void()>> posted_;
  std::deque<std::function<void()>> script_;
  PostedCalls calls_;
  bool quitOnLastWindow_ = false;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  int depth_ = 0;
  int oleDepth_ = 0;
  std::optional<int> exitCode_;
  std::set<unsigned> refusedKeys_;
  std::vector<FakeMessageBox> messageBoxes_;
  std::vector<Text> shellOpens_;
  std::vector<FakeHotkey> hotkeys_;
  std::vector<std::string> errors_;
  FakeWindow* active_ = nullptr;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_FAKE_TOOLKIT_H_
