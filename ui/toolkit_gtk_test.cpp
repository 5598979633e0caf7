// What the GTK toolkit does on its own, beyond the contract: the key grab that
// makes F10 and F11 system-wide, the edit box's Enter variants, and what a
// form looks like on the screen. Needs $DISPLAY; scripts/test.sh puts openbox
// on it, and the tests pass with or without a window manager.
#include "ui/toolkit_gtk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace plimsar {

namespace ui {
namespace {

constexpr unsigned kF9 = 120;
constexpr unsigned kF11 = 122;

Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Keys pressed in order, then released in reverse order, through XTEST.
void PressKeys(const std::vector<KeySym>& keys) {
  Display* d = XDisplay();
  for (KeySym k : keys) XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, CurrentTime);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) XTestFakeKeyEvent(d, XKeysymToKeycode(d, *k), False, CurrentTime);
  XFlush(d);
}

// The screen's pixel at (x, y) as 0xRRGGBB.
Color ScreenPixel(int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!shot) return kDefaultColor;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  Color c = (Color(p[0]) << 16) | (Color(p[1]) << 8) | p[2];
  g_object_unref(shot);
  return c;
}

// Whether two colours differ by at most `tolerance` in every channel (JPEG
// pictures come back close to their colour, not equal to it).
bool Near(Color a, Color b, int tolerance = 24) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// A JPEG of one colour.
std::vector<std::uint8_t> SolidJpeg(int width, int height, Color color) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, (color << 8) | 0xFF);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "100", nullptr);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

class GtkToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display (scripts/test.sh gives one)";
    tk = std::make_unique<GtkToolkit>();
    ASSERT_TRUE(tk->Ready());
  }
  void TearDown() override {
    tk.reset();
    GtkToolkit::DispatchPending();
  }

  // Loads `form` and waits for its first activation (the window is drawn).
  Window* LoadShown(const WindowForm& form, WindowEvents events = {}) {
    bool first = false;
    events.firstActivated = [&first] { first = true; };
    Window* w = tk->Load(form, events);
    EXPECT_TRUE(GtkToolkit::DispatchUntil([&] { return first; }));
    return w;
  }

  // The screen position of the window's client area.
  static void ClientOrigin(Window& w, int* x, int* y) {
    ::Window child = 0;
    XTranslateCoordinates(XDisplay(), static_cast<::Window>(w.NativeHandle()), DefaultRootWindow(XDisplay()), 0, 0, x,
                          y, &child);
  }

  std::unique_ptr<GtkToolkit> tk;
};

WindowForm BareForm(std::vector<ControlForm> controls) {
  WindowForm f;
  f.name = "W";
  f.caption = "测试";
  f.outerWidth = 260;
  f.outerHeight = 140;
  f.border = Border::kNone;
  f.controls = std::move(controls);
  return f;
}

TEST_F(GtkToolkitTest, F11ReachesTheOwnerWhateverLockIsOnAndWhereverTheFocusIs) {
  std::vector<int> seen;
  Window* w = LoadShown(BareForm({}));
  tk->InterceptHotkeys(*w, [&](int id) { seen.push_back(id); });
  ASSERT_TRUE(tk->RegisterHotKey(*w, 33001, 0, kF11));
  // The pointer on the bare screen and the keyboard on no window of the program.
  Display* d = XDisplay();
  XTestFakeMotionEvent(d, -1, 2, 2, CurrentTime);
  XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  for (KeySym lock : {KeySym(0), KeySym(XK_Caps_Lock), KeySym(XK_Num_Lock)}) {
    SCOPED_TRACE(lock);
    std::size_t before = seen.size();
    if (lock) PressKeys({lock});  // the lock goes on
    PressKeys({XK_F11});
    EXPECT_TRUE(GtkToolkit::DispatchUntil([&] { return seen.size() == before + 1; }));
    if (lock) PressKeys({lock});  // and off again
    EXPECT_EQ(seen.back(), 33001);
  }
  // With a modifier it is another key, which the program does not hold.
  std::size_t before = seen.size();
  PressKeys({XK_Control_L, XK_F11});
  PressKeys({XK_F11});
  ASSERT_TRUE(GtkToolkit::DispatchUntil([&] { return seen.size() > before; }));
  EXPECT_EQ(seen.size(), before + 1);
}

TEST_F(GtkToolkitTest, AKeyAnotherProgramHoldsIsRefusedUntilItLetsGo) {
  Window* w = LoadShown(BareForm({}));
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, XKeysymToKeycode(other, XK_F9), 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  EXPECT_FALSE(tk->RegisterHotKey(*w, 33001, 0, kF9));
  XCloseDisplay(other);
  EXPECT_TRUE(tk->RegisterHotKey(*w, 33002, 0, kF9));
}

TEST_F(GtkToolkitTest, EveryEnterOfTheEditBoxIsKeyDown13) {
  struct Case {
    std::vector<KeySym> keys;
    std::vector<int> codes;
  };
  const Case cases[] = {{{XK_Return}, {13}},
                        {{XK_Shift_L, XK_Return}, {16, 13}},
                        {{XK_Control_L, XK_Return}, {17, 13}},
                        {{XK_KP_Enter}, {13}}};
  std::vector<int> codes;
  WindowEvents ev;
  ev.keyDown = [&](const Text& control, int key, int) {
    if (control == "编辑框1") codes.push_back(key);
  };
  Window* w = LoadShown(BareForm({MakeControl("编辑框1", ControlKind::kEdit, "", 10, 10, 200, 25)}), ev);
  ASSERT_TRUE(GtkToolkit::DispatchUntil([&] { return GtkToolkit::FocusedControlName(*w) == "编辑框1"; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes.size());
    codes.clear();
    PressKeys(c.keys);
    EXPECT_TRUE(GtkToolkit::DispatchUntil([&] { return codes.size() >= c.codes.size(); }));
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(GtkToolkitTest, PicturesAtNaturalSizeClippedWithOnlyTheLabelTextOverThem) {
  constexpr Color kRed = 0xCC2222, kBlue = 0x2244CC, kGreen = 0x00AA00, kNavy = 0x000088, kFace = 0xF0F0F0;
  std::vector<std::uint8_t> red = SolidJpeg(40, 30, kRed);
  std::vector<std::uint8_t> blue = SolidJpeg(40, 30, kBlue);
  ControlForm big = MakeControl("图片框1", ControlKind::kPictureBox, "", 10, 10, 100, 60);
  big.picture = red.data();
  big.pictureSize = red.size();
  ControlForm small = MakeControl("图片框2", ControlKind::kPictureBox, "", 130, 10, 20, 20);
  small.picture = blue.data();
  small.pictureSize = blue.size();
  ControlForm text = MakeControl("透明标签1", ControlKind::kTransparentLabel, "图片框1", 0, 0, 40, 30, "WWWWWW");
  text.textColor = 0xFFFFFF;
  text.font = {"Sans", 20, true, 0};
  ControlForm front = MakeControl("标签1", ControlKind::kLabel, "", 10, 80, 50, 20);
  front.backColor = kGreen;
  ControlForm back = MakeControl("标签2", ControlKind::kLabel, "", 30, 85, 50, 20);
  back.backColor = kNavy;
  Window* w = LoadShown(BareForm({small, text, big, front, back}));
  int x = 0, y = 0;
  ClientOrigin(*w, &x, &y);
  ASSERT_TRUE(GtkToolkit::DispatchUntil([&] { return Near(ScreenPixel(x + 10 + 39, y + 10 + 29), kRed); }));

  // The big box shows its picture at 40 x 30 and its own face beyond it.
  EXPECT_TRUE(Near(ScreenPixel(x + 10 + 60, y + 10 + 45), kFace));
  EXPECT_TRUE(Near(ScreenPixel(x + 10 + 41, y + 10 + 5), kFace));
  // The small box shows the top-left 20 x 20 of its picture and nothing more.
  EXPECT_TRUE(Near(ScreenPixel(x + 130 + 19, y + 10 + 19), kBlue));
  EXPECT_TRUE(Near(ScreenPixel(x + 130 + 21, y + 10 + 5), kFace));
  // The transparent label: white letters, the picture between them, clipped
  // to its one line.
  int white = 0, picture = 0;
  for (int py = 0; py < 30; ++py) {
    for (int px = 0; px < 40; ++px) {
      Color c = ScreenPixel(x + 10 + px, y + 10 + py);
      white += Near(c, 0xFFFFFF, 40);
      picture += Near(c, kRed);
    }
  }
  EXPECT_GT(white, 20);
  EXPECT_GT(picture, 200);
  EXPECT_TRUE(Near(ScreenPixel(x + 10 + 45, y + 10 + 10), kFace));  // no letters past the label
  // The first control of the form lies in front.
  EXPECT_EQ(ScreenPixel(x + 40, y + 90), kGreen);
  EXPECT_EQ(ScreenPixel(x + 70, y + 100), kNavy);
}

TEST_F(GtkToolkitTest, APressOnALabelDragsTheWindowAndOneOnTheEditBoxDoesNot) {
  struct Case {
    const char* control;
    bool moves;
  };
  WindowForm form = BareForm({MakeControl("标签1", ControlKind::kLabel, "", 10, 10, 100, 20, "视频地址："),
                              MakeControl("编辑框1", ControlKind::kEdit, "", 10, 50, 150, 25)});
  form.dragAnywhere = true;
  Window* w = LoadShown(form);
  Display* d = XDisplay();
  for (const Case& c : {Case{"编辑框1", false}, Case{"标签1", true}}) {
    SCOPED_TRACE(c.control);
    int x0 = 0, y0 = 0;
    ClientOrigin(*w, &x0, &y0);
    auto* control = static_cast<GtkWidget*>(GtkToolkit::ControlWidget(*w, c.control));
    GtkAllocation a;
    gtk_widget_get_allocation(gtk_widget_get_parent(control), &a);
    int px = x0 + a.x + 20, py = y0 + a.y + 10;
    // A person's drag: press, move in steps, release.
    XTestFakeMotionEvent(d, -1, px, py, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    GtkToolkit::DispatchUntil([] { return false; }, 2);
    for (int step = 1; step <= 4; ++step) {
      XTestFakeMotionEvent(d, -1, px + 10 * step, py + 8 * step, CurrentTime);
      XSync(d, False);
      GtkToolkit::DispatchUntil([] { return false; }, 1);
    }
    auto moved = [&] {
      int x = 0, y = 0;
      ClientOrigin(*w, &x, &y);
      return x == x0 + 40 && y == y0 + 32;
    };
    // The window manager may take over the pointer only after the first
    // motions: the pointer wiggles at the end point until the window is there.
    bool there = false;
    for (int wiggle = 0; wiggle < 10 && !there; ++wiggle) {
      XTestFakeMotionEvent(d, -1, px + 40, py + 33, CurrentTime);
      XTestFakeMotionEvent(d, -1, px + 40, py + 32, CurrentTime);
      XSync(d, False);
      there = GtkToolkit::DispatchUntil(moved, 4);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    GtkToolkit::DispatchUntil([] { return false; }, 2);
    EXPECT_EQ(moved(), c.moves);
  }
}

TEST_F(GtkToolkitTest, OpenWithShellHandsTheAddressToTheSchemesHandlerAndElseDoesNothing) {
  // The test's desktop (tests/desktop, named by XDG_DATA_HOME and
  // XDG_CONFIG_HOME) has one handler, for the "plimsarprobe" scheme, which
  // writes what it is given to $PLIMSAR_SHELL_RECORD.
  namespace fs = std::filesystem;
  fs::path record = fs::temp_directory_path() / ("plimsar-shell-" + std::to_string(getpid()) + ".txt");
  fs::remove(record);
  setenv("PLIMSAR_SHELL_RECORD", record.c_str(), 1);

  tk->OpenWithShell("plimsarnone://nobody/");  // no handler: nothing happens
  tk->OpenWithShell("plimsarprobe://message/?uin=1054873269&Menu=yes");
  auto recorded = [&] {
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_TRUE(GtkToolkit::DispatchUntil([&] { return !recorded().empty(); }));
  EXPECT_EQ(recorded(), "plimsarprobe://message/?uin=1054873269&Menu=yes");
  fs::remove(record);
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
