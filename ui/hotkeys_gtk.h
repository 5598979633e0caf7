// System-wide hotkeys on X11 with the meaning of the Windows RegisterHotKey: a
// key grab on the root window for the key and modifiers (also with CapsLock
// and NumLock on, which Windows ignores), the presses read through a GDK event
// filter on the root window and delivered with the registration's id.
#ifndef PLIMSAR_UI_HOTKEYS_GTK_H_
#define PLIMSAR_UI_HOTKEYS_GTK_H_

#include <functional>
#include <vector>

namespace plimsar {

namespace ui {

// Windows' MOD_* flags of RegisterHotKey.
inline constexpr unsigned kModAlt = 0x1;
inline constexpr unsigned kModControl = 0x2;
inline constexpr unsigned kModShift = 0x4;
inline constexpr unsigned kModWin = 0x8;

// The X keysym of a Windows virtual-key code (letters, digits, space, F1..F24);
// 0 for a key this mapping does not know.
unsigned long KeysymOfVirtualKey(unsigned virtualKey);

// The grabs of one process on the default GDK display (which must be X11).
class GlobalHotkeys {
 public:
  // `deliver` receives the owner and id of each registered hotkey pressed.
  explicit GlobalHotkeys(std::function<void(const void* owner, int id)> deliver);
  // Releases every grab.
  ~GlobalHotkeys();
  GlobalHotkeys(const GlobalHotkeys&) = delete;
  GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

  // Grabs `virtualKey` with `modifiers` (MOD_* flags) for `owner`; false when
  // the key is unknown, already registered in this process, or grabbed by
  // another client.
  bool Register(const void* owner, int id, unsigned modifiers, unsigned virtualKey);

  // Releases the grabs of `owner` (its window is going away).
  void UnregisterOwner(const void* owner);

  // A key press on the root window (the event filter calls it): delivers the
  // hotkey it is, if any; true when it was one.
  bool HandleKeyPress(int keycode, unsigned state);

 private:
  struct Grab {
    const void* owner;
    int id;
    int keycode;
    unsigned modifiers;  // X modifier mask
  };
  void Ungrab(const Grab& grab);
  // The X modifier combinations a grab is made with: none, CapsLock, NumLock,
  // both.
  std::vector<unsigned> LockVariants() const;

  std::function<void(const void*, int)> deliver_;
  std::vector<Grab> grabs_;
  unsigned numLockMask_ = 0;
  bool filterInstalled_ = false;
};

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_UI_HOTKEYS_GTK_H_
