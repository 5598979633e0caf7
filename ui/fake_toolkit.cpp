/*
 * Keeps windows and controls as plain state in memory, records what the program asks of them
 * (captions, navigations, message boxes, hotkeys, shell opens), and lets a caller act as the user
 * through Click, Type, Drop, Close and the other input methods. FakeToolkit owns every FakeWindow,
 * and each window owns the FakeControls built from its form. Actions queued by Post, calls queued
 * by PostToGuiThread and scripted actions all run from Pump, in that order of preference, until a
 * condition holds, nothing is left or a quit is posted. Each input method raises its event and
 * then calls RunPending. Dialogs and message boxes disable every other live window while their own
 * loop runs, then restore the saved enabled flags and hand the single active_ pointer back.
 */
#include "ui/fake_toolkit.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/form_layout.h"

namespace plimsar {

namespace ui {
namespace {

// A loop that carries out this many actions without going idle is taken as
// endless (an action that keeps posting itself).
constexpr std::size_t kMaxActionsPerLoop = 100000;
// Loops nested deeper than this are taken as runaway recursion.
constexpr int kMaxLoopDepth = 32;

// Answers of a box's first button, by MB_TYPEMASK value.
int FirstButton(int style) {
  // Only the low four bits choose the button set, so the icon and default-button bits are ignored;
  // for example 0x34 keeps 4, which answers kIdYes.
  switch (style & 0xF) {
    case 2: return 3;       // MB_ABORTRETRYIGNORE: IDABORT
    case 3: case 4: return kIdYes;  // MB_YESNOCANCEL, MB_YESNO
    case 5: return 4;       // MB_RETRYCANCEL: IDRETRY
    default: return kIdOk;  // MB_OK, MB_OKCANCEL
  }
}

// FocusTarget and Click use this; only these kinds can hold the keyboard.
bool TakesKeyboard(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kPushButton || kind == ControlKind::kStyledButton;
}

constexpr unsigned kEscapeKey = 27;

// IsDragHandle uses this when the form sets dragAnywhere, and Click then refuses clicks on these
// kinds.
bool IsDragKind(ControlKind kind) {
  return kind == ControlKind::kLabel || kind == ControlKind::kTransparentLabel ||
         kind == ControlKind::kGroupBox || kind == ControlKind::kPictureBox;
}

// Counts a running loop for as long as it runs.
class LoopCount {
 public:
  // The destructor undoes the count on every return path of Pump, including its early error
  // returns; a loop built with counts false leaves depth untouched.
  LoopCount(int& depth, bool counts) : depth_(depth), counts_(counts) {
    if (counts_) ++depth_;
  }
  ~LoopCount() {
    if (counts_) --depth_;
  }
  LoopCount(const LoopCount&) = delete;
  LoopCount& operator=(const LoopCount&) = delete;

 private:
  int& depth_;
  bool counts_;
};

}  // namespace

// ---------------------------------------------------------------- FakeControl

FakeControl::FakeControl(FakeWindow& window, const ControlForm& form)
    : window_(window),
      form_(form),
      visible_(form.visible),
      left_(form.left),
      top_(form.top),
      width_(form.width),
      height_(form.height) {
  // For a browser the form text is the starting address, and it is logged as the first navigation
  // only when it is non-empty.
  if (form.kind == ControlKind::kWebBrowser) {
    address_ = form.text;
    if (!form.text.empty()) navigations_.push_back(form.text);
  } else {
    text_ = form.text;
  }
}

// Every setter is ignored once the window is gone, so later reads give the last value set while
// the window existed.
void FakeControl::SetVisible(bool visible) {
  if (window_.Exists()) visible_ = visible;
}

void FakeControl::SetLeft(int left) {
  if (window_.Exists()) left_ = left;
}

void FakeControl::SetWidth(int width) {
  if (window_.Exists()) width_ = width;
}

void FakeControl::SetHeight(int height) {
  if (window_.Exists()) height_ = height;
}

void FakeControl::SetText(std::string_view text) {
  if (window_.Exists()) text_ = Text(text);
}

void FakeControl::SetAddress(std::string_view address) { SetPlayerAddress(address, {}); }

void FakeControl::SetPlayerAddress(std::string_view address, std::string_view referer) {
  // Only browsers navigate, and every call appends to navigations_, even one that repeats the
  // current address; SetAddress passes an empty referer.
  if (!window_.Exists() || form_.kind != ControlKind::kWebBrowser) return;
  address_ = Text(address);
  referer_ = Text(referer);
  navigations_.push_back(address_);
}

// ----------------------------------------------------------------- FakeWindow

FakeWindow::FakeWindow(FakeToolkit& toolkit, const WindowForm& form, WindowEvents events)
    : toolkit_(toolkit),
      form_(form),
      events_(std::move(events)),
      caption_(form.caption),
      border_(form.border),
      topmost_(form.topmost),
      outerWidth_(form.outerWidth),
      outerHeight_(form.outerHeight) {
  // The window starts centred on the fixed screen; a stored placement, fitted onto one work area
  // the size of the screen, then overrides both position and size.
  left_ = CentredOffset(FakeToolkit::kScreenWidth, outerWidth_);
  top_ = CentredOffset(FakeToolkit::kScreenHeight, outerHeight_);
  if (form.placement) {
    ScreenRect placed =
        FitOnWorkAreas(*form.placement, {{0, 0, FakeToolkit::kScreenWidth, FakeToolkit::kScreenHeight}});
    left_ = placed.left;
    top_ = placed.top;
    outerWidth_ = placed.width;
    outerHeight_ = placed.height;
  }
  // Controls keep the form's order, and Find returns the first control with a matching name.
  for (const ControlForm& c : form_.controls) controls_.push_back(std::make_unique<FakeControl>(*this, c));
}

FakeControl* FakeWindow::Find(std::string_view name) {
  for (auto& c : controls_) {
    if (c->Name() == name) return c.get();
  }
  return nullptr;
}

Control* FakeWindow::FindControl(std::string_view name) { return Find(name); }

void FakeWindow::SetCaption(std::string_view caption) {
  if (!exists_) return;
  caption_ = Text(caption);
  // Every set is logged, including one that repeats the current caption.
  captionLog_.push_back(caption_);
}

int FakeWindow::ClientWidth() const {
  // Outer minus frame, clamped at zero; for example a resizable window 100 wide and 30 high gives
  // 84 by 0, because 30 - 39 is negative.
  return std::max(0, outerWidth_ - FakeToolkit::FrameWidth(border_));
}

int FakeWindow::ClientHeight() const {
  return std::max(0, outerHeight_ - FakeToolkit::FrameHeight(border_));
}

ScreenRect FakeWindow::OuterBounds() const {
  return exists_ ? ScreenRect{left_, top_, outerWidth_, outerHeight_} : ScreenRect();
}

void FakeWindow::SetBorder(Border border) {
  // The outer size stays as it is, so the client size moves by the difference between the two
  // frames: 300x200 going from kNone to kNormalFixed gives a client of 294x171 and raises
  // sizeChanged once.
  if (!exists_ || border == border_) return;
  int w = ClientWidth(), h = ClientHeight();
  border_ = border;
  if (w != ClientWidth() || h != ClientHeight()) {
    ++sizeChangedCount_;
    Raise(events_.sizeChanged);
  }
}

// Does not check exists_; its callers do that. sizeChanged is counted and raised only when the
// client size really changes.
void FakeWindow::ResizeOuter(int width, int height) {
  int w = ClientWidth(), h = ClientHeight();
  outerWidth_ = width;
  outerHeight_ = height;
  if (w != ClientWidth() || h != ClientHeight()) {
    ++sizeChangedCount_;
    Raise(events_.sizeChanged);
  }
}

void FakeWindow::SetVisible(bool visible) {
  if (!exists_) return;
  if (visible) {
    Show();
  } else {
    visible_ = false;
    // Hiding clears the activation only if this window held it, and no other window takes it over.
    if (toolkit_.active_ == this) toolkit_.active_ = nullptr;
  }
}

void FakeWindow::Show() {
  if (!exists_) return;
  visible_ = true;
  // A disabled window becomes visible without taking activation or focus, and its firstActivated
  // waits for a later Show made while it is enabled.
  if (enabled_) {
    toolkit_.active_ = this;
    focused_ = FocusTarget();
  }
  // Showing activates the window; the first activation is announced once.
  if (!activated_ && enabled_) {
    activated_ = true;
    ++firstActivatedCount_;
    Raise(events_.firstActivated);
  }
}

void FakeWindow::SetEnabled(bool enabled) {
  if (exists_) enabled_ = enabled;
}

void FakeWindow::SetTopmost(bool topmost) {
  if (!exists_) return;
  topmost_ = topmost;
  topmostLog_.push_back(topmost);
}

void FakeWindow::BringToFront() {
  // A hidden or destroyed window is not counted and stays as it is.
  if (!exists_ || !visible_) return;
  ++broughtToFrontCount_;
  Show();
}

void FakeWindow::RequestDestroy() {
  if (!exists_) return;
  // Destruction is deferred to the posted queue, so it runs on a later Pump pass and never inside
  // the caller's own handler.
  toolkit_.Post([this] { Destroy(); });
}

void FakeWindow::Destroy() {
  // destroying_ stops re-entry from a destroying handler. The event is raised before exists_ is
  // cleared, so that handler still sees a live window.
  if (!exists_ || destroying_) return;
  destroying_ = true;
  ++destroyingCount_;
  Raise(events_.destroying);
  exists_ = false;
  visible_ = false;
  if (toolkit_.active_ == this) toolkit_.active_ = nullptr;
  // May post a quit if this was the last live window.
  toolkit_.WindowDestroyed();
}

void FakeWindow::SendFeedback(std::string_view control, int first, int second) {
  if (!exists_) return;
  // Feedback to an unknown control is reported as an error and not delivered.
  if (!Find(control)) {
    toolkit_.Error("feedback sent to a missing control of " + form_.name);
    return;
  }
  if (events_.feedback) events_.feedback(Text(control), first, second);
}

void FakeWindow::Raise(const std::function<void()>& notification) {
  if (exists_ && notification) notification();
}

bool FakeWindow::IsDragHandle(std::string_view control) const {
  if (!form_.dragAnywhere) return false;
  // An empty name stands for the window's own background.
  if (control.empty()) return true;
  for (auto& c : controls_) {
    if (c->Name() == control) return IsDragKind(c->Kind());
  }
  return false;
}

bool FakeWindow::ControlShown(const FakeControl& control) const {
  if (!exists_ || !visible_) return false;
  const FakeControl* c = &control;
  // Forms are small and parents are named; a cycle cannot come from a form
  // but is cut off all the same.
  for (std::size_t hops = 0; c && hops <= controls_.size(); ++hops) {
    if (!c->Visible()) return false;
    if (c->Form().parent.empty()) return true;
    const FakeControl* parent = nullptr;
    for (auto& p : controls_) {
      if (p->Name() == c->Form().parent) parent = p.get();
    }
    c = parent;
  }
  return false;
}

FakeControl* FakeWindow::FocusTarget() {
  auto takes = [this](FakeControl* c) { return c && TakesKeyboard(c->Kind()) && ControlShown(*c); };
  // Preference order: the current focus while it is still eligible, then the form's initialFocus,
  // then the first eligible control in form order, else none.
  if (takes(focused_)) return focused_;
  // The lookup runs even when initialFocus is empty, but its result is then ignored.
  if (FakeControl* initial = Find(form_.initialFocus); !form_.initialFocus.empty() && takes(initial)) return initial;
  for (auto& c : controls_) {
    if (takes(c.get())) return c.get();
  }
  return nullptr;
}

FakeControl* FakeWindow::Focused() {
  // Focus is kept while the window is inactive but reported only while it holds the activation.
  if (toolkit_.active_ != this || !exists_) return nullptr;
  return focused_;
}

// ---------------------------------------------------------------- FakeToolkit

FakeToolkit::FakeToolkit() = default;
FakeToolkit::~FakeToolkit() { calls_.Close(); }

// For example a kNormalFixed client of 200x100 needs an outer size of 206x129.
int FakeToolkit::FrameWidth(Border border) {
  switch (border) {
    case Border::kNormalResizable: return 16;
    case Border::kNormalFixed: return 6;
    case Border::kNone: break;
  }
  return 0;
}

int FakeToolkit::FrameHeight(Border border) {
  switch (border) {
    case Border::kNormalResizable: return 39;
    case Border::kNormalFixed: return 29;
    case Border::kNone: break;
  }
  return 0;
}

bool FakeToolkit::InitializeOle() {
  // oleFails makes every initialisation fail. oleDepth_ counts nested successes, so a surplus
  // uninitialise is reported as an error.
  if (oleFails) return false;
  ++oleDepth_;
  return true;
}

void FakeToolkit::UninitializeOle() {
  if (oleDepth_ == 0) {
    Error("OLE uninitialised more often than initialised");
    return;
  }
  --oleDepth_;
}

FakeWindow& FakeToolkit::Create(const WindowForm& form, WindowEvents events) {
  windows_.push_back(std::make_unique<FakeWindow>(*this, form, std::move(events)));
  FakeWindow& w = *windows_.back();
  // attached gets the window before any event, and then created, moved and sizeChanged follow. A
  // handler may destroy the window, after which Raise skips the rest and the size change is not
  // counted.
  if (w.events_.attached) w.events_.attached(w);
  w.Raise(w.events_.created);
  w.Raise(w.events_.moved);
  if (w.exists_) ++w.sizeChangedCount_;
  w.Raise(w.events_.sizeChanged);
  return w;
}

Window* FakeToolkit::Load(const WindowForm& form, WindowEvents events) {
  FakeWindow& w = Create(form, std::move(events));
  // The window is shown only if its form asks for it and it survived the creation events.
  if (w.exists_ && form.visible) w.Show();
  return &w;
}

void FakeToolkit::LoadDialog(const WindowForm& form, WindowEvents events) {
  FakeWindow& w = Create(form, std::move(events));
  // The enabled flag of each other live window is saved, including windows already disabled, so
  // that each is restored exactly as it was.
  std::vector<std::pair<FakeWindow*, bool>> others;
  for (auto& o : windows_) {
    if (o.get() != &w && o->exists_) {
      others.emplace_back(o.get(), o->enabled_);
      o->enabled_ = false;
    }
  }
  if (w.exists_) {
    w.Show();
    // The hook runs once, after the dialog is shown and before its loop starts, for example to
    // answer the dialog.
    if (dialogHook && w.exists_) dialogHook(w);
  }
  // The nested loop runs with the script until the dialog is gone; ending as stalled means nothing
  // was left that could close it.
  if (Pump([&w] { return !w.exists_; }, true, true) == LoopEnd::kStalled) {
    Error("dialog " + form.name + " was left open: nothing closed it");
  }
  for (auto& [o, enabled] : others) {
    if (o->exists_) o->enabled_ = enabled;
  }
  // The dialog went while the others were disabled: the first that can take
  // the activation gets it.
  if (!active_ || !active_->visible_) {
    for (auto& [o, enabled] : others) {
      if (o->exists_ && o->visible_ && o->enabled_) {
        active_ = o;
        o->focused_ = o->FocusTarget();
        break;
      }
    }
  }
}

bool FakeToolkit::AnyWindowExists() const {
  return std::any_of(windows_.begin(), windows_.end(), [](auto& w) { return w->exists_; });
}

FakeToolkit::LoopEnd FakeToolkit::Pump(const std::function<bool()>& done, bool useScript, bool nested) {
  // Only nested loops count toward the depth limit.
  if (nested && depth_ >= kMaxLoopDepth) {
    Error("loops nested too deep");
    return LoopEnd::kStalled;
  }
  LoopCount depth(depth_, nested);
  // Each pass checks done, then the action cap, then posted actions, queued calls, the quit flag,
  // the script (if useScript) and finally a wait for a call. Any step that runs something restarts
  // the pass, so after 100000 actions without done the loop reports that it never went idle.
  for (std::size_t n = 0;; ++n) {
    if (done()) return LoopEnd::kDone;
    if (n >= kMaxActionsPerLoop) {
      Error("a loop never went idle");
      return LoopEnd::kStalled;
    }
    if (!posted_.empty()) {
      auto action = std::move(posted_.front());
      posted_.pop_front();
      action();
      continue;
    }
    if (calls_.RunQueued() > 0) continue;
    // The quit is honoured only after posted actions and queued calls are drained. The flag stays
    // set, and RunMessageLoop clears it.
    if (quitPosted_) return LoopEnd::kQuit;
    if (useScript && !script_.empty()) {
      auto action = std::move(script_.front());
      script_.pop_front();
      action();
      continue;
    }
    if (AwaitCall()) continue;
    return LoopEnd::kStalled;
  }
}

int FakeToolkit::RunMessageLoop() {
  if (Pump([] { return false; }, true, true) == LoopEnd::kQuit) {
    quitPosted_ = false;
    return quitCode_;
  }
  Error("the message loop ran dry without a quit message");
  return kLoopStalled;
}

void FakeToolkit::WindowDestroyed() {
  // A quit is posted with code 0 only when quitOnLastWindow_ is set.
  if (quitOnLastWindow_ && !AnyWindowExists()) {
    quitPosted_ = true;
    quitCode_ = 0;
  }
}

int FakeToolkit::ShowMessageBox(std::string_view text, std::string_view title, int style) {
  // The box is recorded by index, not by reference, because a handler run by the loops below may
  // open another box and grow the vector; the answer is filled in at the end.
  std::size_t index = messageBoxes_.size();
  messageBoxes_.push_back({Text(text), Text(title), style, 0});
  // The box takes the activation while it is open and gives it back after.
  FakeWindow* wasActive = active_;
  active_ = nullptr;
  // Task-modal: every window of the thread is disabled while the box is open.
  std::vector<std::pair<FakeWindow*, bool>> disabled;
  for (auto& w : windows_) {
    if (w->exists_) {
      disabled.emplace_back(w.get(), w->enabled_);
      w->enabled_ = false;
    }
  }
  // The box's own loop: what is posted runs while it is open, and so does
  // whatever the answering user does.
  auto idle = [] { return false; };
  // Going too deep is reported, but the box still runs. The LoopCount counts it as nested even
  // though its Pump calls pass false.
  if (depth_ >= kMaxLoopDepth) Error("loops nested too deep");
  LoopCount depth(depth_, true);
  // The first pass runs whatever was posted while the box is open. The answer then comes from
  // messageBoxAnswerer or the first button, and the second pass runs what answering produced.
  Pump(idle, false, false);
  Text t(text), ti(title);
  int answer = messageBoxAnswerer ? messageBoxAnswerer(t, ti, style) : FirstButton(style);
  Pump(idle, false, false);
  for (auto& [w, enabled] : disabled) {
    if (w->exists_) w->enabled_ = enabled;
  }
  // The activation goes back only if nobody took it during the box and the old window is still
  // live, visible and enabled.
  if (!active_ && wasActive && wasActive->exists_ && wasActive->visible_ && wasActive->enabled_) {
    active_ = wasActive;
  }
  messageBoxes_[index].answer = answer;
  return answer;
}

void FakeToolkit::OpenWithShell(std::string_view address) { shellOpens_.emplace_back(address); }

void FakeToolkit::InterceptHotkeys(Window& owner, std::function<void(int id)> onHotkey) {
  auto* w = dynamic_cast<FakeWindow*>(&owner);
  // The first interceptor stays in place, and later calls are ignored.
  if (!w || !w->exists_ || w->hotkeyIntercept_) return;
  w->hotkeyIntercept_ = std::move(onHotkey);
}

bool FakeToolkit::RegisterHotKey(Window& owner, int id, unsigned modifiers, unsigned virtualKey) {
  auto* w = dynamic_cast<FakeWindow*>(&owner);
  // A refused registration is still recorded, with accepted false. Conflicts are checked only
  // against accepted registrations whose owner still exists: if window A holds id 1 on Ctrl+F,
  // another window cannot take Ctrl+F, and A cannot reuse id 1 for any key.
  bool accepted = w && w->exists_ && !refusedKeys_.count(virtualKey);
  for (const FakeHotkey& h : hotkeys_) {
    if (!accepted) break;
    if (!h.accepted || !h.ownerWindow->Exists()) continue;
    // The system holds one registration per key combination, and one per id
    // of a window.
    if ((h.modifiers == modifiers && h.virtualKey == virtualKey) || (h.ownerWindow == w && h.id == id)) {
      accepted = false;
    }
  }
  hotkeys_.push_back({owner.Name(), id, modifiers, virtualKey, accepted, &owner});
  return accepted;
}

void FakeToolkit::ExitProcess(int code) {
  exitCode_ = code;
  // The throw stops the caller's code right here; exitCode_ keeps the code for later checks.
  throw FakeExit{code};
}

FakeWindow* FakeToolkit::Find(std::string_view name) {
  FakeWindow* found = nullptr;
  for (auto& w : windows_) {
    // A live window is preferred over a destroyed one; among several matches of the same kind, the
    // last one created wins.
    if (w->Name() == name && (w->exists_ || !found || !found->exists_)) found = w.get();
  }
  return found;
}

std::vector<FakeWindow*> FakeToolkit::Windows() {
  std::vector<FakeWindow*> all;
  for (auto& w : windows_) all.push_back(w.get());
  return all;
}

bool FakeToolkit::Click(Window& window, std::string_view control) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  FakeControl* c = w ? w->Find(control) : nullptr;
  // Clicks on a drag handle raise nothing and return false.
  if (!c || !w->enabled_ || !w->ControlShown(*c) || w->IsDragHandle(control)) return false;
  // A click activates the window and gives the keyboard to what it pressed.
  active_ = w;
  if (TakesKeyboard(c->Kind())) w->focused_ = c;
  if (w->events_.clicked) w->events_.clicked(c->Name());
  RunPending();
  return true;
}

bool FakeToolkit::KeyDown(Window& window, std::string_view control, int keyCode) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  FakeControl* c = w ? w->Find(control) : nullptr;
  if (!c || !w->enabled_ || !w->ControlShown(*c)) return false;
  if (w->events_.keyDown) w->events_.keyDown(c->Name(), keyCode, 0);
  RunPending();
  return true;
}

bool FakeToolkit::PressHotkey(int id) {
  // The newest registration is checked first.
  for (auto it = hotkeys_.rbegin(); it != hotkeys_.rend(); ++it) {
    if (it->id != id || !it->accepted || !it->ownerWindow->Exists()) continue;
    auto* w = static_cast<FakeWindow*>(it->ownerWindow);
    // An owner without an interceptor ends the press as unhandled; no older registration is tried.
    if (!w->hotkeyIntercept_) return false;
    auto intercept = w->hotkeyIntercept_;
    intercept(id);
    RunPending();
    return true;
  }
  return false;
}

bool FakeToolkit::PressKey(unsigned virtualKey, unsigned modifiers) {
  for (auto it = hotkeys_.rbegin(); it != hotkeys_.rend(); ++it) {
    if (it->accepted && it->ownerWindow->Exists() && it->virtualKey == virtualKey && it->modifiers == modifiers) {
      return PressHotkey(it->id);
    }
  }
  return false;
}

bool FakeToolkit::Type(unsigned virtualKey) {
  // Order: a matching hotkey, then Escape closing the window, then the escapePressed event, and
  // only then a keyDown on a focused edit box.
  if (PressKey(virtualKey)) return true;
  FakeWindow* w = active_;
  if (!w || !w->exists_ || !w->enabled_) return false;
  if (virtualKey == kEscapeKey && w->form_.escapeCloses) {
    w->RequestDestroy();
    RunPending();
    return true;
  }
  if (virtualKey == kEscapeKey && w->events_.escapePressed) {
    w->Raise(w->events_.escapePressed);
    RunPending();
    return true;
  }
  FakeControl* c = w->Focused();
  if (!c || c->Kind() != ControlKind::kEdit) return false;
  if (w->events_.keyDown) w->events_.keyDown(c->Name(), static_cast<int>(virtualKey), 0);
  RunPending();
  return true;
}

bool FakeToolkit::ResizeClient(Window& window, int width, int height) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  if (!w || !w->exists_ || !w->enabled_) return false;
  // The client size is turned into an outer size by adding the frame: a client of 300x200 on
  // kNormalFixed becomes an outer size of 306x229.
  w->ResizeOuter(width + FrameWidth(w->border_), height + FrameHeight(w->border_));
  RunPending();
  return true;
}

bool FakeToolkit::MoveOuter(Window& window, int left, int top) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  if (!w || !w->exists_ || !w->enabled_) return false;
  if (left != w->left_ || top != w->top_) {
    w->left_ = left;
    w->top_ = top;
    w->Raise(w->events_.moved);
  }
  RunPending();
  return true;
}

bool FakeToolkit::Maximize(Window& window) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  if (!w || !w->exists_ || !w->enabled_) return false;
  // moved is raised only when the position changes. The resize is skipped if the moved handler
  // destroyed the window, and it raises sizeChanged only if the client size changes.
  if (w->left_ != 0 || w->top_ != 0) {
    w->left_ = w->top_ = 0;
    w->Raise(w->events_.moved);
  }
  if (w->exists_) w->ResizeOuter(kScreenWidth, kScreenHeight);
  RunPending();
  return true;
}

bool FakeToolkit::DocumentReady(Window& window, std::string_view control) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  FakeControl* c = w ? w->Find(control) : nullptr;
  if (!c || !w->exists_ || c->Kind() != ControlKind::kWebBrowser) return false;
  if (w->events_.documentReady) w->events_.documentReady(c->Name());
  RunPending();
  return true;
}

bool FakeToolkit::Drop(Window& window, std::string_view text, bool uriList) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  if (!w || !w->exists_ || !w->visible_ || !w->enabled_ || !w->events_.dropped) return false;
  // The drop is delivered at once, not deferred, and the work it posts runs before the return.
  w->events_.dropped(Text(text), uriList);
  RunPending();
  return true;
}

bool FakeToolkit::Close(Window& window) {
  auto* w = dynamic_cast<FakeWindow*>(&window);
  if (!w || !w->exists_ || !w->visible_ || !w->enabled_) return false;
  // RunPending runs the deferred Destroy, so the window is gone by the time this returns true.
  w->RequestDestroy();
  RunPending();
  return true;
}

void FakeToolkit::Post(std::function<void()> action) { posted_.push_back(std::move(action)); }

void FakeToolkit::PostToGuiThread(std::function<void()> call) { calls_.Push(std::move(call)); }

bool FakeToolkit::AwaitCall() {
  // In short slices, so that a worker that ends without a call (or whose call
  // already ran) ends the wait at once.
  constexpr auto kSlice = std::chrono::milliseconds(20);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kCallWaitSeconds);
  // Waits at most kCallWaitSeconds, and only while awaitCalls keeps returning true. A call that
  // arrives ends the wait with true; otherwise the result is whether a call is already queued.
  while (awaitCalls && awaitCalls() && std::chrono::steady_clock::now() < end) {
    if (calls_.WaitForCall(kSlice)) return true;
  }
  return calls_.HasQueued();
}

void FakeToolkit::RunPending() {
  Pump([] { return false; }, false, false);
}

bool FakeToolkit::RunUntil(const std::function<bool()>& done) {
  // Uses the script but does not count toward the nesting depth; true only when the condition was
  // met.
  return Pump(done, true, false) == LoopEnd::kDone;
}

}  // namespace ui

}  // namespace plimsar
