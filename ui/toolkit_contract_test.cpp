// The toolkit contract, run over every toolkit (see toolkit_contract.h).
#include "ui/toolkit_contract.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plimsar {

namespace ui {

// Builds a fresh driver from the test parameter, which is a factory. A null result means the
// toolkit cannot run in this environment, and the test stops before any body reaches Kit() or
// Driver().
void ToolkitContract::SetUp() {
  driver_ = GetParam()();
  ASSERT_NE(driver_, nullptr) << "the toolkit cannot run here";
}

// Destroys the driver after each test, so no window or toolkit state carries into the next
// parameterized run.
void ToolkitContract::TearDown() { driver_.reset(); }

namespace {

// Writes a bool as "1" or "0", so logged states compare as exact strings.
std::string Flag(bool on) { return on ? "1" : "0"; }

// Arms the driver's guard for the loop run in the guard's scope.
class LoopGuard {
 public:
  // Passes Guard a description of what the loop waits for and an optional call to end it. Unguard
  // in the destructor pairs with it however the scope is left.
  LoopGuard(ToolkitDriver& driver, std::string awaited, std::function<void()> end = {}) : driver_(driver) {
    driver_.Guard(std::move(awaited), std::move(end));
  }
  ~LoopGuard() { driver_.Unguard(); }
  // Copying is deleted so that each Guard is matched by exactly one Unguard.
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

 private:
  // This is a reference, so the driver must outlive the guard; the fixture holds it until
  // TearDown.
  ToolkitDriver& driver_;
};

// A small window whose controls do not overlap: the pointer reaches each.
WindowForm SmallForm(const char* name, Border border = Border::kNormalResizable) {
  WindowForm f;
  f.name = name;
  f.caption = "标题";
  // The outer size of 300 by 200 is the bound later tests check the client area against: strictly
  // smaller with a frame, equal without one.
  f.outerWidth = 300;
  f.outerHeight = 200;
  f.border = border;
  f.dragAnywhere = true;
  f.controls = {
      MakeControl("标签1", ControlKind::kLabel, "", 10, 10, 100, 20, "视频地址："),
      MakeControl("编辑框1", ControlKind::kEdit, "", 10, 40, 150, 25),
      MakeControl("按钮1", ControlKind::kPushButton, "", 10, 80, 90, 30, "确定"),
      MakeControl("按钮2", ControlKind::kPushButton, "", 120, 80, 90, 30, "我 知 道 了"),
  };
  return f;
}

TEST_P(ToolkitContract, LoadRaisesNotificationsInOrderThenShowsCentredAndActive) {
  // Each notification appends one line, so the final vector proves both the order and the state
  // seen when each fired.
  std::vector<std::string> log;
  Window* w = nullptr;
  int firsts = 0;
  WindowEvents ev;
  // Only attached receives the Window. The other handlers reach it through w, so attached must
  // come before any of them.
  ev.attached = [&](Window& window) {
    w = &window;
    log.push_back("attached " + window.Name());
  };
  ev.created = [&] {
    // At created the window is still hidden, yet its controls can already be found.
    log.push_back("created visible=" + Flag(w->Visible()) + " controls=" + Flag(w->FindControl("按钮1") != nullptr));
  };
  ev.moved = [&] { log.push_back("moved"); };
  ev.sizeChanged = [&] {
    // inside=1 needs a client area that is positive and strictly below 300 by 200, so the frame is
    // already subtracted when sizeChanged fires.
    log.push_back("size visible=" + Flag(w->Visible()) +
                  " inside=" + Flag(w->ClientWidth() > 0 && w->ClientWidth() < 300 && w->ClientHeight() > 0 &&
                                    w->ClientHeight() < 200));
  };
  ev.firstActivated = [&] {
    ++firsts;
    log.push_back("first visible=" + Flag(w->Visible()));
  };
  Window* loaded = Kit().Load(SmallForm("W"), ev);
  ASSERT_EQ(loaded, w);
  // firstActivated may come after Load returns, so the loop is pumped until it has arrived.
  ASSERT_TRUE(Driver().PumpUntil([&] { return firsts > 0; }));
  EXPECT_EQ(log, (std::vector<std::string>{"attached W", "created visible=0 controls=1", "moved",
                                           "size visible=0 inside=1", "first visible=1"}));
  // The window is centred by integer division. For example, a 1920 by 1080 screen gives {810, 440,
  // 300, 200}.
  EXPECT_EQ(Driver().Outer(*w), (OuterRect{(Driver().ScreenWidth() - 300) / 2,
                                           (Driver().ScreenHeight() - 200) / 2, 300, 200}));
  EXPECT_TRUE(w->Visible());
  EXPECT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));

  // Hiding and showing again is no new first activation.
  w->SetVisible(false);
  // Visibility is reported at once, without pumping any events.
  EXPECT_FALSE(w->Visible());
  w->SetVisible(true);
  EXPECT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
  EXPECT_EQ(firsts, 1);
}

TEST_P(ToolkitContract, BorderChangeKeepsTheOuterRectangleAndRaisesSizeChangedOnce) {
  struct Case {
    Border from, to;
    bool hidden;
  };
  // The cases remove a frame, add one, change one, and in one case add a frame while the window is
  // hidden.
  const Case cases[] = {{Border::kNormalResizable, Border::kNone, false},
                        {Border::kNone, Border::kNormalResizable, false},
                        {Border::kNone, Border::kNormalFixed, false},
                        {Border::kNone, Border::kNormalResizable, true},
                        {Border::kNormalResizable, Border::kNormalFixed, false}};
  for (const Case& c : cases) {
    // The trace number encodes the case as from*10 + to, plus 100 when hidden. For example, enum
    // values 1 to 0 trace as 10.
    SCOPED_TRACE(static_cast<int>(c.from) * 10 + static_cast<int>(c.to) + (c.hidden ? 100 : 0));
    std::vector<std::pair<int, int>> sizes;
    Window* w = nullptr;
    WindowEvents ev;
    ev.attached = [&](Window& window) { w = &window; };
    ev.sizeChanged = [&] { sizes.emplace_back(w->ClientWidth(), w->ClientHeight()); };
    Kit().Load(SmallForm("W", c.from), ev);
    ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
    OuterRect before = Driver().Outer(*w);
    // The client size before the change is kept to compare after switching back.
    std::pair<int, int> client(w->ClientWidth(), w->ClientHeight());
    // Discards the notifications raised by loading, so only those from SetBorder are counted.
    sizes.clear();
    if (c.hidden) w->SetVisible(false);
    w->SetBorder(c.to);
    EXPECT_EQ(w->GetBorder(), c.to);
    // The outer rectangle stays put, and the client area absorbs the change of frame.
    EXPECT_EQ(Driver().Outer(*w), before);
    if (c.to == Border::kNone) {
      EXPECT_EQ(w->ClientWidth(), 300);
      EXPECT_EQ(w->ClientHeight(), 200);
    } else {
      EXPECT_LT(w->ClientWidth(), 300);
      EXPECT_LT(w->ClientHeight(), 200);
    }
    // Exactly one notification is expected, and it carries the size already in effect when it was
    // raised.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{w->ClientWidth(), w->ClientHeight()}}));
    w->SetBorder(c.to);  // no change, no notification
    EXPECT_EQ(sizes.size(), 1u);
    w->SetBorder(c.from);  // and back: the client area it had
    EXPECT_EQ(Driver().Outer(*w), before);
    EXPECT_EQ(std::make_pair(w->ClientWidth(), w->ClientHeight()), client);
    // The return trip raises the second and last notification.
    EXPECT_EQ(sizes.size(), 2u);
    // Each case destroys its window and waits, so the next case starts with a new pointer and a
    // clean log.
    w->RequestDestroy();
    ASSERT_TRUE(Driver().PumpUntil([&] { return !w->Exists(); }));
  }
}

TEST_P(ToolkitContract, APlacedWindowShowsAtItsPlacementFittedOnTheScreen) {
  // The screen size is read once, and the expected rectangles are built from it.
  const int sw = Driver().ScreenWidth(), sh = Driver().ScreenHeight();
  struct Case {
    ScreenRect placement, shown;
  };
  // Windows are fitted to the screen. For example, with sw at 1920, a 300-wide window placed at
  // 1820 overhangs by 200 and moves left to 1620.
  const Case cases[] = {
      {{40, 60, 320, 210}, {40, 60, 320, 210}},                  // on the screen: kept
      {{sw - 100, 60, 300, 200}, {sw - 300, 60, 300, 200}},      // off the right edge: moved
      {{-5000, -5000, 300, 200}, {0, 0, 300, 200}},              // far off: the nearest corner
      {{-50, -50, sw + 100, sh + 100}, {0, 0, sw, sh}},          // larger than the screen: shrunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.placement.left) + "," + std::to_string(c.placement.top));
    Window* w = nullptr;
    WindowEvents ev;
    ev.attached = [&](Window& window) { w = &window; };
    WindowForm form = SmallForm("W");
    form.placement = c.placement;
    Kit().Load(form, ev);
    ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
    const OuterRect seen = Driver().Outer(*w);
    EXPECT_EQ(seen, (OuterRect{c.shown.left, c.shown.top, c.shown.width, c.shown.height}));
    // The window's own report must agree with what the driver observes.
    const ScreenRect reported = w->OuterBounds();
    EXPECT_EQ((OuterRect{reported.left, reported.top, reported.width, reported.height}), seen);
    w->RequestDestroy();
    ASSERT_TRUE(Driver().PumpUntil([&] { return !w->Exists(); }));
    // The test relies on the Window object still answering calls after destruction, with a default
    // rectangle.
    EXPECT_EQ(w->OuterBounds(), ScreenRect());
  }
}

TEST_P(ToolkitContract, AResizeMadeFromOutsideRaisesSizeChangedOncePerNewClientSize) {
  std::vector<std::pair<int, int>> sizes;
  Window* w = nullptr;
  WindowEvents ev;
  ev.attached = [&](Window& window) { w = &window; };
  // A handler that lays out as MainWindow's does: a button as wide as the
  // client area less 130.
  ev.sizeChanged = [&] {
    sizes.emplace_back(w->ClientWidth(), w->ClientHeight());
    // The width is clamped to 1, so a narrow client never asks for zero or less. For example, a
    // client width of 130 gives max(0, 1) = 1.
    w->FindControl("按钮2")->SetWidth(std::max(w->ClientWidth() - 130, 1));
  };
  Kit().Load(SmallForm("W"), ev);
  ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
  const OuterRect start = Driver().Outer(*w);
  // Checks the width as drawn, not as requested, so the pump waits until the toolkit has applied
  // it.
  auto laidOut = [&] { return Driver().ControlSeen(*w, "按钮2").width == std::max(w->ClientWidth() - 130, 1); };
  // The frame is measured once and taken as constant, so each outer size maps to a predictable
  // client size.
  const int frameWidth = start.width - w->ClientWidth();
  const int frameHeight = start.height - w->ClientHeight();
  // Larger, smaller, then one side only.
  const std::pair<int, int> outerSizes[] = {{420, 300}, {260, 170}, {260, 240}};
  for (const auto& [width, height] : outerSizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    sizes.clear();
    Driver().ResizeFromOutside(*w, width, height);
    // For example, a frame of 16 by 39 turns an outer 420 by 300 into a client area of 404 by 261.
    const std::pair<int, int> client(width - frameWidth, height - frameHeight);
    // Pumps until the last notification carries the expected size. Any other size raised on the
    // way fails the check two lines below.
    EXPECT_TRUE(Driver().PumpUntil([&] { return !sizes.empty() && sizes.back() == client; }));
    // A resize from outside keeps the top-left corner.
    EXPECT_EQ(Driver().Outer(*w), (OuterRect{start.left, start.top, width, height}));
    // Read when raised, the size was the new one already, and it came once.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{client}));
    EXPECT_EQ(std::make_pair(w->ClientWidth(), w->ClientHeight()), client);
    EXPECT_TRUE(Driver().PumpUntil(laidOut)) << "drawn " << Driver().ControlSeen(*w, "按钮2").width << " wide";
  }
  sizes.clear();
  // The maximized size is not known in advance, so the wait is for a width of at least the screen
  // width less the frame.
  Driver().Maximize(*w);
  EXPECT_TRUE(Driver().PumpUntil([&] { return !sizes.empty() && sizes.back().first >= Driver().ScreenWidth() - frameWidth; }));
  Driver().Outer(*w);  // once the window manager has finished
  ASSERT_FALSE(sizes.empty());
  // The last notification must match the size in effect now.
  EXPECT_EQ(sizes.back(), std::make_pair(w->ClientWidth(), w->ClientHeight()));
  EXPECT_LE(w->ClientWidth(), Driver().ScreenWidth());
  // Height is checked loosely, as at least half the screen.
  EXPECT_GE(w->ClientHeight(), Driver().ScreenHeight() / 2);
  // Consecutive notifications must differ, because a repeated size is a redundant notification.
  for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_NE(sizes[i], sizes[i - 1]) << "the same size twice";
  EXPECT_TRUE(Driver().PumpUntil(laidOut)) << "drawn " << Driver().ControlSeen(*w, "按钮2").width << " wide";
}

TEST_P(ToolkitContract, QueuedDestructionRunsAfterTheHandlerAndTheLastWindowQuits) {
  std::vector<std::string> log;
  Window* main = nullptr;
  WindowEvents ev;
  ev.attached = [&](Window& window) { main = &window; };
  // The window still exists right after RequestDestroy, which shows destruction is queued rather
  // than immediate.
  ev.clicked = [&](const Text& control) {
    main->RequestDestroy();
    log.push_back(control + " exists=" + Flag(main->Exists()));
  };
  // destroying also fires while Exists is still true.
  ev.destroying = [&] { log.push_back("destroying exists=" + Flag(main->Exists())); };
  Kit().Load(SmallForm("Main"), ev);
  // A second window with no handlers, so closing it tests that one window going does not quit.
  Window* other = Kit().Load(SmallForm("Other"), {});
  // With this set, destroying the last window makes RunMessageLoop return.
  Kit().SetQuitOnLastWindow(true);

  // The close box of one window: it goes, the program goes on.
  Driver().Close(*other);
  ASSERT_TRUE(Driver().PumpUntil([&] { return !other->Exists(); }));
  EXPECT_TRUE(Kit().AnyWindowExists());

  // The click goes to Later instead of being made now, so it is meant to arrive while
  // RunMessageLoop below is running.
  Driver().Later([&] { Driver().Click(*main, "按钮1"); });
  {
    // The guard's end call requests the same destruction the click would.
    LoopGuard guard(Driver(), "the click that ends the last window", [&] { main->RequestDestroy(); });
    EXPECT_EQ(Kit().RunMessageLoop(), 0);
  }
  // The order shows the click handler finishes before destroying runs.
  EXPECT_EQ(log, (std::vector<std::string>{"按钮1 exists=1", "destroying exists=1"}));
  EXPECT_FALSE(main->Exists());
  EXPECT_FALSE(Kit().AnyWindowExists());
  main->SetCaption("gone");  // a destroyed window ignores every call
  // The caption set after destruction did not take.
  EXPECT_NE(main->Caption(), "gone");
}

TEST_P(ToolkitContract, DialogDisablesTheOthersUntilItIsDestroyedThenGivesThemBack) {
  Window* main = Kit().Load(SmallForm("Main"), {});
  Window* off = Kit().Load(SmallForm("Off"), {});
  // Off is disabled beforehand, so the test can check that each window gets back its own earlier
  // state.
  off->SetEnabled(false);

  std::vector<std::string> log;
  Window* dialog = nullptr;
  WindowForm dialogForm = SmallForm("Dialog", Border::kNormalFixed);
  // The chained assignment clears both boxes.
  dialogForm.minimizeBox = dialogForm.maximizeBox = false;
  WindowEvents ev;
  ev.attached = [&](Window& window) { dialog = &window; };
  ev.clicked = [&](const Text& control) {
    // Logged from within the nested loop, where main is disabled and the dialog is shown.
    log.push_back(control + " main enabled=" + Flag(main->Enabled()) + " dialog visible=" + Flag(dialog->Visible()));
    dialog->RequestDestroy();
  };
  ev.destroying = [&] { log.push_back("destroying"); };
  // Scheduled before the call, because LoadDialog returns only once the dialog is gone.
  Driver().Later([&] { Driver().Click(*dialog, "按钮1"); });
  {
    LoopGuard guard(Driver(), "the click that ends the dialog", [&] { dialog->RequestDestroy(); });
    Kit().LoadDialog(dialogForm, ev);
  }
  // Logged after LoadDialog returns, which proves destroying ran before the return.
  log.push_back("returned");
  EXPECT_EQ(log, (std::vector<std::string>{"按钮1 main enabled=0 dialog visible=1", "destroying", "returned"}));
  EXPECT_FALSE(dialog->Exists());
  EXPECT_TRUE(main->Enabled());
  // Off stays disabled, because its state from before the dialog is restored rather than set to
  // enabled.
  EXPECT_FALSE(off->Enabled());
  // The activation comes back to a window that can take it.
  EXPECT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*main); }));
}

TEST_P(ToolkitContract, BringToFrontActivatesAShownWindowAndLeavesAHiddenOneHidden) {
  Window* first = Kit().Load(SmallForm("First"), {});
  Window* second = Kit().Load(SmallForm("Second"), {});
  // The window loaded last is expected to be the active one.
  ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*second); }));
  first->BringToFront();
  EXPECT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*first); }));
  second->SetVisible(false);
  second->BringToFront();
  // A few rounds of events, so that whatever the request brings has come.
  int rounds = 0;
  // The predicate turns true only on its 21st call, so pumping goes on until then; the result is
  // ignored.
  Driver().PumpUntil([&] { return ++rounds > 20; });
  // BringToFront on a hidden window neither shows it nor takes activation from first.
  EXPECT_FALSE(second->Visible());
  EXPECT_TRUE(Driver().IsActive(*first));
}

TEST_P(ToolkitContract, SystemHotkeysReachTheInterceptWhileRegistered) {
  std::vector<int> seen;
  Window* w = Kit().Load(SmallForm("W"), {});
  ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
  Kit().InterceptHotkeys(*w, [&](int id) { seen.push_back(id); });
  // If this replaced the first intercept, seen would hold -1 and the final check would fail.
  Kit().InterceptHotkeys(*w, [&](int) { seen.push_back(-1); });  // once per owner
  // The ids are registered against keys out of numeric order, so seen proves dispatch by key and
  // not by order.
  EXPECT_TRUE(Kit().RegisterHotKey(*w, 33002, 0, kKeyF10));
  EXPECT_TRUE(Kit().RegisterHotKey(*w, 33001, 0, kKeyF11));
  // Refused because this program already holds F10, whatever the new id.
  EXPECT_FALSE(Kit().RegisterHotKey(*w, 33003, 0, kKeyF10));  // the key is held already

  Driver().PressKey(kKeyF10);
  ASSERT_TRUE(Driver().PumpUntil([&] { return seen.size() == 1; }));
  w->SetVisible(false);  // hidden windows receive their hotkeys too
  Driver().PressKey(kKeyF11);
  ASSERT_TRUE(Driver().PumpUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector<int>{33002, 33001}));
}

TEST_P(ToolkitContract, HotkeysReachAHiddenOwnerWhileADialogIsOpen) {
  Window* main = Kit().Load(SmallForm("Main"), {});
  std::vector<std::string> seen;
  Window* dialog = nullptr;
  // dialog stays null until attached, so the check guards the pointer before reading Exists.
  Kit().InterceptHotkeys(*main, [&](int id) {
    seen.push_back(std::to_string(id) + " dialog open=" + Flag(dialog && dialog->Exists()));
  });
  ASSERT_TRUE(Kit().RegisterHotKey(*main, 33001, 0, kKeyF11));
  main->SetVisible(false);  // as mini play hides MainWindow before the tutorial
  WindowEvents ev;
  ev.attached = [&](Window& window) { dialog = &window; };
  ev.clicked = [&](const Text&) { dialog->RequestDestroy(); };
  // The key and the click come from one Later call, key first, so the hotkey is dispatched while
  // the dialog is open.
  Driver().Later([&] {
    Driver().PressKey(kKeyF11);
    Driver().Click(*dialog, "按钮1");
  });
  {
    LoopGuard guard(Driver(), "the click that ends the dialog", [&] { dialog->RequestDestroy(); });
    Kit().LoadDialog(SmallForm("Dialog", Border::kNormalFixed), ev);
  }
  EXPECT_FALSE(dialog->Exists());
  // Exactly one hotkey arrives, and it comes while the dialog exists.
  EXPECT_EQ(seen, std::vector<std::string>{"33001 dialog open=1"});
}

TEST_P(ToolkitContract, MessageBoxIsTaskModalAndGivesTheActivationBack) {
  std::vector<std::string> keys;
  WindowEvents ev;
  ev.keyDown = [&](const Text& control, int key, int) { keys.push_back(control + " " + std::to_string(key)); };
  Window* w = Kit().Load(SmallForm("W"), ev);
  // Waits for both activation and focus on the edit, because focus can come after activation.
  ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w) && Driver().FocusedControl(*w) == "编辑框1"; }));

  // The box's own loop still delivers the system hotkeys.
  std::vector<std::string> hotkeys;
  Kit().InterceptHotkeys(*w, [&](int id) { hotkeys.push_back(std::to_string(id) + " enabled=" + Flag(w->Enabled())); });
  ASSERT_TRUE(Kit().RegisterHotKey(*w, 33001, 0, kKeyF11));

  std::string whileOpen;
  // This runs while the box is open. It records state and presses the hotkey there, before the box
  // answers.
  Driver().AnswerNextMessageBox(kIdNo, [&] {
    whileOpen = "enabled=" + Flag(w->Enabled()) + " active=" + Flag(Driver().IsActive(*w));
    Driver().PressKey(kKeyF11);
  });
  {
    LoopGuard guard(Driver(), "the answer to the message box");
    // The answer is the one given to AnswerNextMessageBox, not one the toolkit picks itself.
    EXPECT_EQ(Kit().ShowMessageBox("软件已更新，是否更新最新版本？", "提示：", 36), kIdNo);
  }
  // While the box is open the window is disabled and not active.
  EXPECT_EQ(whileOpen, "enabled=0 active=0");
  // The hotkey arrived while the window was still disabled, so it came through the box's own loop.
  EXPECT_EQ(hotkeys, std::vector<std::string>{"33001 enabled=0"});
  EXPECT_TRUE(w->Enabled());
  // Typing goes on where it was: the window is active with its focus back.
  EXPECT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));
  // Focus returns to the same control it had before the box.
  EXPECT_EQ(Driver().FocusedControl(*w), "编辑框1");
  Driver().PressKey(kKeyEnter);
  EXPECT_TRUE(Driver().PumpUntil([&] { return !keys.empty(); }));
  // The key reaches the edit's keyDown with the code that kKeyEnter sends.
  EXPECT_EQ(keys, std::vector<std::string>{"编辑框1 13"});
}

TEST_P(ToolkitContract, InitialFocusAndEscapeFollowTheForm) {
  struct Case {
    const char* initialFocus;
    bool escapeCloses;
    const char* focused;
  };
  // An empty initialFocus falls back to the edit. The second case names the second button and lets
  // Esc close the window.
  for (const Case& c : {Case{"", false, "编辑框1"}, Case{"按钮2", true, "按钮2"}}) {
    SCOPED_TRACE(c.focused);
    WindowForm form = SmallForm("W");
    form.initialFocus = c.initialFocus;
    form.escapeCloses = c.escapeCloses;
    int destroying = 0;
    std::vector<Text> clicks;
    WindowEvents ev;
    ev.destroying = [&] { ++destroying; };
    ev.clicked = [&](const Text& control) { clicks.push_back(control); };
    int escapes = 0;
    ev.escapePressed = [&] { ++escapes; };
    Window* w = Kit().Load(form, ev);
    // Waits until some control has focus, since focus can come after activation.
    ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w) && !Driver().FocusedControl(*w).empty(); }));
    EXPECT_EQ(Driver().FocusedControl(*w), c.focused);

    Driver().PressKey(kKeyEscape);
    if (c.escapeCloses) {
      // The close box's path: a queued destruction raising destroying.
      ASSERT_TRUE(Driver().PumpUntil([&] { return !w->Exists(); }));
      EXPECT_EQ(destroying, 1);
      EXPECT_TRUE(clicks.empty());
      // escapePressed is not raised when Esc closes the window.
      EXPECT_EQ(escapes, 0);
    } else {
      // Esc goes to the window's own Esc handling and ends nothing: a click
      // after it finds the window still there, and only its close box ends it.
      EXPECT_TRUE(Driver().PumpUntil([&] { return escapes == 1; }));
      Driver().Click(*w, "按钮1");
      ASSERT_TRUE(Driver().PumpUntil([&] { return !clicks.empty(); }));
      EXPECT_TRUE(w->Exists());
      EXPECT_EQ(destroying, 0);
      // Close acts as the close box.
      Driver().Close(*w);
      ASSERT_TRUE(Driver().PumpUntil([&] { return !w->Exists(); }));
      EXPECT_EQ(destroying, 1);
      EXPECT_EQ(clicks, std::vector<Text>{"按钮1"});
    }
  }
}

TEST_P(ToolkitContract, CallsPostedFromAnotherThreadRunOnTheGuiThreadInOrder) {
  // The test thread is the GUI thread, and every posted call must run on it.
  const std::thread::id gui = std::this_thread::get_id();
  Window* w = Kit().Load(SmallForm("W"), {});
  ASSERT_TRUE(Driver().PumpUntil([&] { return Driver().IsActive(*w); }));

  // From the main loop: every call, in the order posted, on this thread.
  constexpr int kCalls = 40;
  std::vector<int> ran;
  int offThread = 0;
  // Each call captures its own i by value. ran and offThread are captured by reference and are
  // touched only on the GUI thread if the contract holds.
  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      Kit().PostToGuiThread([&, i] {
        ran.push_back(i);
        if (std::this_thread::get_id() != gui) ++offThread;
      });
    }
  });
  // Joining first means all posts are done, so the pump only has to run them.
  worker.join();
  ASSERT_TRUE(Driver().PumpUntil([&] { return static_cast<int>(ran.size()) == kCalls; }));
  // The calls must run in the order they were posted.
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_EQ(offThread, 0);

  // From a dialog's nested loop: a posted call ends the dialog, so LoadDialog
  // returns only if the nested loop ran it.
  Window* dialog = nullptr;
  WindowEvents ev;
  ev.attached = [&](Window& d) { dialog = &d; };
  // Posting from created queues the call before the dialog's nested loop runs. Joining the poster
  // makes sure the post has happened before created returns.
  ev.created = [&] {
    std::thread poster([&] { Kit().PostToGuiThread([&] { dialog->RequestDestroy(); }); });
    poster.join();
  };
  {
    LoopGuard guard(Driver(), "the posted call that ends the dialog", [&] { dialog->RequestDestroy(); });
    Kit().LoadDialog(SmallForm("D"), ev);
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->Exists());
  // The main window outlives the dialog's end.
  EXPECT_TRUE(w->Exists());
  // Closes the last window, so the test ends with none open.
  Driver().Close(*w);
  ASSERT_TRUE(Driver().PumpUntil([&] { return !w->Exists(); }));
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
