/*
 * Tests the in-memory toolkit against the behaviour its header promises. Each test builds windows
 * from SmallForm, drives them through simulated user actions, scripts or hooks, and checks the
 * notification order and the toolkit's records. Geometry checks trace the frame sizes of each
 * border; loop tests check that a run with nobody to end it stops with exactly one recorded error
 * instead of hanging.
 */
#include "ui/fake_toolkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plimsar {

namespace ui {
namespace {

// A 300x200 outer form with drag-anywhere on; the button and label sit inside the group box, so
// hiding the box hides them, and the browser starts at a fixed address.
WindowForm SmallForm(const char* name, Border border = Border::kNormalResizable) {
  WindowForm f;
  f.name = name;
  f.caption = "标题";
  f.outerWidth = 300;
  f.outerHeight = 200;
  f.border = border;
  f.dragAnywhere = true;
  f.controls = {
      MakeControl("分组框1", ControlKind::kGroupBox, "", 0, 0, 300, 50),
      MakeControl("按钮1", ControlKind::kPushButton, "分组框1", 0, 0, 80, 30, "确定"),
      MakeControl("标签1", ControlKind::kLabel, "分组框1", 0, 0, 60, 15),
      MakeControl("编辑框1", ControlKind::kEdit, "", 0, 0, 100, 25),
      MakeControl("浏览框1", ControlKind::kWebBrowser, "", 0, 0, 100, 100, "http://127.0.0.1/start"),
  };
  return f;
}

TEST(FakeToolkit, LoadRaisesNotificationsInOrderWithClientSize) {
  FakeToolkit tk;
  std::vector<std::string> log;
  WindowEvents ev;
  ev.attached = [&](Window& window) { log.push_back("attached " + window.Name()); };
  ev.created = [&] { log.push_back("created visible=" + std::to_string(tk.Find("W")->Visible())); };
  ev.moved = [&] { log.push_back("moved"); };
  ev.sizeChanged = [&] {
    FakeWindow* f = tk.Find("W");
    log.push_back("size " + std::to_string(f->ClientWidth()) + "x" + std::to_string(f->ClientHeight()) +
                  (f->Visible() ? " shown" : " hidden"));
  };
  ev.firstActivated = [&] { log.push_back("first"); };
  Window* w = tk.Load(SmallForm("W"), ev);
  // Client size is the outer size less the resizable frame: 300-16=284 and 200-39=161; it is
  // reported while the window is still hidden, and created sees it not yet visible.
  EXPECT_EQ(log, (std::vector<std::string>{"attached W", "created visible=0", "moved", "size 284x161 hidden", "first"}));
  EXPECT_TRUE(w->Visible());
  auto* f = tk.Find("W");
  // Centred on the 1280x800 screen: left 490, top 300.
  EXPECT_EQ(f->OuterLeft(), (1280 - 300) / 2);
  EXPECT_EQ(f->OuterTop(), (800 - 200) / 2);
  EXPECT_EQ(f->Find("浏览框1")->Navigations(), std::vector<Text>{"http://127.0.0.1/start"});

  // Hiding and showing again is no new first activation.
  w->SetVisible(false);
  w->SetVisible(true);
  EXPECT_EQ(f->FirstActivatedCount(), 1);
}

TEST(FakeToolkit, BorderChangeKeepsOuterSizeAndRaisesSizeChanged) {
  struct Case {
    Border from, to;
    int clientWidth, clientHeight;
  };
  // Outer size stays 300x200 in each case: no border gives the whole area as client, resizable
  // gives 284x161, and fixed gives 300-6=294 by 200-29=171.
  for (const Case& c : {Case{Border::kNormalResizable, Border::kNone, 300, 200},
                        Case{Border::kNone, Border::kNormalResizable, 284, 161},
                        Case{Border::kNone, Border::kNormalFixed, 294, 171}}) {
    FakeToolkit tk;
    int sizes = 0;
    WindowEvents ev;
    ev.sizeChanged = [&] { ++sizes; };
    Window* w = tk.Load(SmallForm("W", c.from), ev);
    w->SetBorder(c.to);
    EXPECT_EQ(w->ClientWidth(), c.clientWidth);
    EXPECT_EQ(w->ClientHeight(), c.clientHeight);
    EXPECT_EQ(tk.Find("W")->OuterWidth(), 300);
    EXPECT_EQ(tk.Find("W")->OuterHeight(), 200);
    // One notification comes from loading and one from the border change.
    EXPECT_EQ(sizes, 2);
    w->SetBorder(c.to);  // no change, no notification
    EXPECT_EQ(sizes, 2);
  }
}

TEST(FakeToolkit, QueuedDestructionRunsAfterTheHandlerAndQuitsOnLastWindow) {
  FakeToolkit tk;
  std::vector<std::string> log;
  Window* main = nullptr;
  WindowEvents ev;
  ev.clicked = [&](const Text& control) {
    // The window still exists right after the request; destroying runs only once this handler has
    // returned.
    main->RequestDestroy();
    log.push_back("after request, exists=" + std::to_string(main->Exists()) + " " + control);
  };
  ev.destroying = [&] { log.push_back("destroying, exists=" + std::to_string(main->Exists())); };
  main = tk.Load(SmallForm("Main"), ev);
  Window* other = tk.Load(SmallForm("Other"), {});
  tk.SetQuitOnLastWindow(true);

  tk.Script([&] { EXPECT_TRUE(tk.Click(*main, "按钮1")); });
  // Closing the last remaining window posts the quit under quit-on-last-window, and the loop
  // returns its code 0.
  tk.Script([&] { EXPECT_TRUE(tk.Close(*other)); });
  EXPECT_EQ(tk.RunMessageLoop(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"after request, exists=1 按钮1", "destroying, exists=1"}));
  EXPECT_FALSE(main->Exists());
  EXPECT_FALSE(tk.AnyWindowExists());
  EXPECT_TRUE(tk.Errors().empty());

  // A destroyed window ignores every call.
  main->SetCaption("x");
  EXPECT_TRUE(tk.Find("Main")->CaptionLog().empty());
  EXPECT_FALSE(tk.Click(*main, "按钮1"));
}

TEST(FakeToolkit, LoopWithoutQuitEndsWithRecordedError) {
  FakeToolkit tk;
  tk.Load(SmallForm("W"), {});
  // Nothing scripted and no quit posted, so the loop runs dry and records one error.
  EXPECT_EQ(tk.RunMessageLoop(), FakeToolkit::kLoopStalled);
  ASSERT_EQ(tk.Errors().size(), 1u);
}

TEST(FakeToolkit, DialogDisablesOthersRunsNestedLoopAndRestores) {
  FakeToolkit tk;
  Window* main = tk.Load(SmallForm("Main"), {});
  // A window already disabled before the dialog must stay disabled after it, while Main is
  // re-enabled.
  Window* off = tk.Load(SmallForm("Off"), {});
  off->SetEnabled(false);
  std::vector<std::string> log;
  tk.dialogHook = [&](FakeWindow& dialog) {
    log.push_back("hook main enabled=" + std::to_string(main->Enabled()));
    // While the dialog is open the other windows are disabled, so the close box does not reach
    // Main.
    EXPECT_FALSE(tk.Close(*main));  // disabled: cannot be closed
    EXPECT_TRUE(tk.Click(dialog, "按钮1"));
  };
  WindowEvents ev;
  ev.clicked = [&](const Text&) { tk.Find("Dialog")->RequestDestroy(); };
  ev.destroying = [&] { log.push_back("destroying"); };
  tk.LoadDialog(SmallForm("Dialog", Border::kNormalFixed), ev);
  log.push_back("returned");
  EXPECT_EQ(log, (std::vector<std::string>{"hook main enabled=0", "destroying", "returned"}));
  EXPECT_TRUE(main->Enabled());
  EXPECT_FALSE(off->Enabled());
  EXPECT_TRUE(tk.Errors().empty());
}

TEST(FakeToolkit, DialogNobodyClosesEndsWithRecordedError) {
  FakeToolkit tk;
  Window* main = tk.Load(SmallForm("Main"), {});
  // No hook and no script: the nested loop runs dry, LoadDialog returns with the dialog still
  // open, and the error names it.
  tk.LoadDialog(SmallForm("Dialog"), {});
  EXPECT_TRUE(tk.Find("Dialog")->Exists());
  EXPECT_TRUE(main->Enabled());
  ASSERT_EQ(tk.Errors().size(), 1u);
  EXPECT_NE(tk.Errors()[0].find("Dialog"), std::string::npos);
}

TEST(FakeToolkit, MessageBoxAnswererActsInsideTheNestedLoop) {
  FakeToolkit tk;
  std::vector<std::string> log;
  Window* w = nullptr;
  WindowEvents ev;
  ev.documentReady = [&](const Text& control) {
    log.push_back("ready " + control + " depth=" + std::to_string(tk.LoopDepth()));
  };
  w = tk.Load(SmallForm("W"), ev);
  // Posted before the box opens, it runs first, because the box's nested loop carries out posted
  // actions before the answerer is asked.
  tk.Post([&] { log.push_back("posted before"); });
  tk.messageBoxAnswerer = [&](const Text& text, const Text& title, int style) {
    log.push_back("box " + text + "|" + title + "|" + std::to_string(style) +
                  " enabled=" + std::to_string(w->Enabled()));
    // Handled inside the box's loop, which is the only loop running here, so the depth is 1.
    EXPECT_TRUE(tk.DocumentReady(*w, "浏览框1"));
    EXPECT_FALSE(tk.Click(*w, "按钮1"));  // task-modal: the window is disabled
    return kIdNo;
  };
  EXPECT_EQ(tk.ShowMessageBox("正文", "标题", 36), kIdNo);
  EXPECT_EQ(log, (std::vector<std::string>{"posted before", "box 正文|标题|36 enabled=0", "ready 浏览框1 depth=1"}));
  EXPECT_TRUE(w->Enabled());
  ASSERT_EQ(tk.MessageBoxes().size(), 1u);
  EXPECT_EQ(tk.MessageBoxes()[0].answer, kIdNo);

  tk.messageBoxAnswerer = nullptr;
  EXPECT_EQ(tk.ShowMessageBox("a", "b", 16), kIdOk);
  // Without an answerer each box gets its first button: OK for style 16, Yes for style 36, as
  // these expectations show.
  EXPECT_EQ(tk.ShowMessageBox("a", "b", 36), kIdYes);
}

TEST(FakeToolkit, HotkeysReachTheInterceptOnlyWhenRegistered) {
  FakeToolkit tk;
  std::vector<int> seen;
  Window* w = tk.Load(SmallForm("W"), {});
  tk.InterceptHotkeys(*w, [&](int id) { seen.push_back(id); });
  // Only the first intercept per owner is kept, so -1 never appears in seen.
  tk.InterceptHotkeys(*w, [&](int) { seen.push_back(-1); });  // once per owner
  tk.RefuseHotkey(122);
  EXPECT_FALSE(tk.RegisterHotKey(*w, 33001, 0, 122));
  EXPECT_TRUE(tk.RegisterHotKey(*w, 33002, 0, 121));
  // Key 121 is already held by 33002, so a second registration of it is refused.
  EXPECT_FALSE(tk.RegisterHotKey(*w, 33003, 0, 121));  // key held already
  EXPECT_FALSE(tk.PressHotkey(33001));
  EXPECT_TRUE(tk.PressHotkey(33002));
  EXPECT_TRUE(tk.PressKey(121));
  EXPECT_FALSE(tk.PressKey(122));
  w->SetVisible(false);  // hidden windows still receive hotkeys
  EXPECT_TRUE(tk.PressKey(121));
  EXPECT_EQ(seen, (std::vector<int>{33002, 33002, 33002}));
  // Refused registrations are recorded too; index 1 is the accepted 33002.
  ASSERT_EQ(tk.Hotkeys().size(), 3u);
  EXPECT_EQ(tk.Hotkeys()[1].virtualKey, 121u);
  EXPECT_TRUE(tk.Hotkeys()[1].accepted);
}

TEST(FakeToolkit, UserActionsRespectVisibilityAndDragHandles) {
  FakeToolkit tk;
  std::vector<std::string> log;
  WindowEvents ev;
  ev.keyDown = [&](const Text& c, int key, int) { log.push_back(c + " " + std::to_string(key)); };
  ev.clicked = [&](const Text& c) { log.push_back("click " + c); };
  Window* w = tk.Load(SmallForm("W"), ev);
  EXPECT_TRUE(tk.KeyDown(*w, "编辑框1", 13));
  // With drag-anywhere a label is a drag handle, so the press moves the window and raises no
  // click.
  EXPECT_FALSE(tk.Click(*w, "标签1"));  // a label is a drag handle
  w->FindControl("分组框1")->SetVisible(false);
  EXPECT_FALSE(tk.Click(*w, "按钮1"));  // its parent is hidden
  EXPECT_TRUE(tk.ResizeClient(*w, 500, 400));
  // A 500x400 client takes 500+16=516 outer width under the resizable border.
  EXPECT_EQ(tk.Find("W")->OuterWidth(), 516);
  EXPECT_EQ(w->ClientHeight(), 400);
  // Only the key press reached the program; both clicks were rejected.
  EXPECT_EQ(log, std::vector<std::string>{"编辑框1 13"});
}

TEST(FakeToolkit, ExitProcessThrowsFakeExitAndRecordsCode) {
  FakeToolkit tk;
  WindowEvents ev;
  ev.created = [&] {
    tk.ShowMessageBox("未检测到网络…", "无网络：", 16);
    tk.ExitProcess(0);
  };
  try {
    // The created handler exits during Load, before the window is shown, so Load never returns and
    // the window stays hidden.
    tk.Load(SmallForm("W"), ev);
    ADD_FAILURE() << "Load returned";
  } catch (const FakeExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(tk.ExitCode(), 0);
  EXPECT_FALSE(tk.Find("W")->Visible());
}

TEST(FakeToolkit, BrowserNavigationAndLogs) {
  FakeToolkit tk;
  Window* w = tk.Load(SmallForm("W"), {});
  Control* b = w->FindControl("浏览框1");
  b->SetAddress("http://127.0.0.1/a");
  b->SetAddress("http://127.0.0.1/a");  // the same address navigates again
  // The start address plus both SetAddress calls: repeating an address still navigates.
  EXPECT_EQ(tk.Find("W")->Find("浏览框1")->Navigations().size(), 3u);
  w->SetTopmost(true);
  w->SetTopmost(false);
  w->SetCaption("新");
  EXPECT_EQ(tk.Find("W")->TopmostLog(), (std::vector<bool>{true, false}));
  EXPECT_EQ(tk.Find("W")->CaptionLog(), std::vector<Text>{"新"});
  tk.OpenWithShell("tencent://message/?uin=1&Menu=yes");
  // The shell open only records the address; nothing is launched.
  EXPECT_EQ(tk.ShellOpens().size(), 1u);
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
