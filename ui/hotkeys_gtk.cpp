/*
 * Registers system-wide hotkeys on X11 by grabbing keys on the root window and handing matching
 * presses to a callback. Register turns a Windows virtual-key code into a keysym and keycode,
 * grabs it under each combination of Caps Lock and Num Lock so neither lock stops it, and on its
 * first success installs a GDK filter on the root window. That filter sends each KeyPress to
 * HandleKeyPress, which calls deliver_ with the matching grab's owner and id. Ungrab releases
 * every lock variant; UnregisterOwner and the destructor release grabs.
 */
#include "ui/hotkeys_gtk.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace plimsar {

namespace ui {

namespace {

Display* XDisplayOfGdk() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Returning GDK_FILTER_REMOVE keeps GDK from processing a press that matched a hotkey; any other
// event goes on as usual.
GdkFilterReturn RootFilter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
  auto* self = static_cast<GlobalHotkeys*>(data);
  bool used = self->HandleKeyPress(static_cast<int>(event->xkey.keycode), event->xkey.state);
  return used ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

// The modifier bit that Num_Lock is mapped to; 0 when none is.
unsigned NumLockMask(Display* display) {
  unsigned mask = 0;
  KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  // Row m of the modifier map lists the keycodes bound to modifier bit m; when no key produces
  // Num_Lock the keycode is 0, the loop is skipped and the mask stays 0.
  for (int m = 0; m < 8 && numLock != 0; ++m) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[m * map->max_keypermod + k] == numLock) mask = 1u << m;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

unsigned XModifiersOf(unsigned modifiers) {
  unsigned x = 0;
  if (modifiers & kModAlt) x |= Mod1Mask;
  if (modifiers & kModControl) x |= ControlMask;
  if (modifiers & kModShift) x |= ShiftMask;
  if (modifiers & kModWin) x |= Mod4Mask;
  return x;
}

// The lock bits are left out so that a press matches whether or not Caps Lock or Num Lock is on,
// as the grab variants allow.
constexpr unsigned kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

// Worked: 0x70 gives XK_F1 and 0x87 gives XK_F1 + 23; 'C' gives XK_a + 2, the lowercase keysym,
// from which the keycode is looked up.
unsigned long KeysymOfVirtualKey(unsigned virtualKey) {
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
  if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
  if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
  if (virtualKey == 0x20) return XK_space;
  return 0;
}

GlobalHotkeys::GlobalHotkeys(std::function<void(const void* owner, int id)> deliver)
    : deliver_(std::move(deliver)) {
  // Read once here and used by every later grab and ungrab, so both go through the same lock
  // variants.
  numLockMask_ = NumLockMask(XDisplayOfGdk());
}

GlobalHotkeys::~GlobalHotkeys() {
  for (const Grab& g : grabs_) Ungrab(g);
  grabs_.clear();
  if (filterInstalled_) gdk_window_remove_filter(gdk_get_default_root_window(), &RootFilter, this);
  gdk_display_flush(gdk_display_get_default());
}

// Four variants (none, Caps Lock, Num Lock, both), or just the first two when Num Lock has no
// modifier bit.
std::vector<unsigned> GlobalHotkeys::LockVariants() const {
  std::vector<unsigned> variants = {0, LockMask};
  if (numLockMask_ != 0) {
    variants.push_back(numLockMask_);
    variants.push_back(numLockMask_ | LockMask);
  }
  return variants;
}

bool GlobalHotkeys::Register(const void* owner, int id, unsigned modifiers, unsigned virtualKey) {
  unsigned long keysym = KeysymOfVirtualKey(virtualKey);
  if (keysym == 0) return false;
  Display* display = XDisplayOfGdk();
  int keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0) return false;
  Grab grab{owner, id, keycode, XModifiersOf(modifiers)};
  // As on Windows, a key and modifiers are one registration per system.
  for (const Grab& g : grabs_) {
    // A duplicate is refused before anything is grabbed, so at most one grab matches a given
    // press.
    if (g.keycode == grab.keycode && g.modifiers == grab.modifiers) return false;
  }
  GdkDisplay* gdisplay = gdk_display_get_default();
  Window root = DefaultRootWindow(display);
  // Another client's grab of the same key fails with BadAccess, which arrives
  // asynchronously: the trap syncs and reports it.
  gdk_x11_display_error_trap_push(gdisplay);
  for (unsigned lock : LockVariants()) {
    XGrabKey(display, keycode, grab.modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  }
  // On a failure, every variant is released, including those the server granted, before reporting
  // false.
  if (gdk_x11_display_error_trap_pop(gdisplay) != 0) {
    Ungrab(grab);
    return false;
  }
  // The filter is installed once and stays until the destructor removes it.
  if (!filterInstalled_) {
    gdk_window_add_filter(gdk_get_default_root_window(), &RootFilter, this);
    filterInstalled_ = true;
  }
  grabs_.push_back(grab);
  return true;
}

void GlobalHotkeys::Ungrab(const Grab& grab) {
  Display* display = XDisplayOfGdk();
  GdkDisplay* gdisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdisplay);
  for (unsigned lock : LockVariants()) {
    XUngrabKey(display, grab.keycode, grab.modifiers | lock, DefaultRootWindow(display));
  }
  gdk_x11_display_error_trap_pop_ignored(gdisplay);
}

void GlobalHotkeys::UnregisterOwner(const void* owner) {
  for (const Grab& g : grabs_) {
    if (g.owner == owner) Ungrab(g);
  }
  grabs_.erase(std::remove_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.owner == owner; }),
               grabs_.end());
}

bool GlobalHotkeys::HandleKeyPress(int keycode, unsigned state) {
  // Worked: Ctrl with Num Lock on gives state ControlMask plus Num Lock's bit; the mask leaves
  // ControlMask, which matches a hotkey registered with kModControl.
  unsigned modifiers = state & kRelevantModifiers;
  for (const Grab& g : grabs_) {
    if (g.keycode != keycode || g.modifiers != modifiers) continue;
    // Copies: the handler may register or release hotkeys.
    const void* owner = g.owner;
    int id = g.id;
    auto deliver = deliver_;
    if (deliver) deliver(owner, id);
    return true;
  }
  return false;
}

}  // namespace ui

}  // namespace plimsar
