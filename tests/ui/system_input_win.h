// What the Win32 toolkit's tests share: a message loop that runs until a
// condition holds, and pointer input through the system as a person gives it.
#ifndef PLIMSAR_TESTS_UI_SYSTEM_INPUT_WIN_H_
#define PLIMSAR_TESTS_UI_SYSTEM_INPUT_WIN_H_

#include <windows.h>

#include <functional>

namespace plimsar {

namespace ui {

// Dispatches messages until `done` holds, for at most `rounds` waits of 50 ms
// (a bound against hanging, not a measurement). A WM_QUIT is posted again for
// the loop that owns it.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 400) {
  for (int i = 0; i < rounds && !done(); ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return done();
}

// A pointer event at screen point `p` with `flags` (a move when none),
// in the absolute coordinates SendInput takes.
inline INPUT MouseAt(POINT p, DWORD flags) {
  int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dx = p.x * 65535 / w;
  in.mi.dy = p.y * 65535 / h;
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return in;
}

// The middle of `hwnd`'s outer rectangle on the screen.
inline POINT CentreOf(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

}  // namespace ui

}  // namespace plimsar

#endif  // PLIMSAR_TESTS_UI_SYSTEM_INPUT_WIN_H_
