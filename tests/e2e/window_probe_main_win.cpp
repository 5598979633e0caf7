// Looks at the program's windows from outside, as another Windows program
// would, for the end-to-end tests.
//   window_probe <output file> dump            every top-level window and its children
//   window_probe <output file> resize W H      resizes the window whose caption starts
//                                              with "Plimsar" to an outer size of W x H
// The output is UTF-8 lines:
//   window hwnd=<h> title=<caption> class=<c> visible=<0|1> enabled=<0|1>
//          rect=<l>,<t>,<w>,<h> client=<w>,<h> caption=<0|1> sizing=<0|1>
//   child hwnd=<h> parent=<h> top=<top-level h> class=<c> text=<t> own_visible=<0|1>
//          shown=<0|1> rect=<l>,<t>,<w>,<h> screen=<l>,<t>
//          (rect's left/top in the parent's client area, screen's on the screen)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return out;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  // WM_GETTEXT works across processes for plain windows and common controls.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buffer;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetClassNameW(hwnd, buffer, 256);
  return buffer;
}

struct Dump {
  FILE* out;
  HWND top;
};

BOOL CALLBACK DumpChild(HWND hwnd, LPARAM param) {
  Dump* dump = reinterpret_cast<Dump*>(param);
  HWND parent = GetParent(hwnd);
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT origin{r.left, r.top};
  ScreenToClient(parent, &origin);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  std::fprintf(dump->out, "child hwnd=%p parent=%p top=%p class=%s text=%s own_visible=%d shown=%d rect=%ld,%ld,%ld,%ld screen=%ld,%ld\n",
               static_cast<void*>(hwnd), static_cast<void*>(parent), static_cast<void*>(dump->top),
               Utf8(ClassOf(hwnd)).c_str(), Utf8(TextOf(hwnd)).c_str(), (style & WS_VISIBLE) ? 1 : 0,
               IsWindowVisible(hwnd) ? 1 : 0, origin.x, origin.y, r.right - r.left, r.bottom - r.top, r.left, r.top);
  return TRUE;
}

BOOL CALLBACK DumpWindow(HWND hwnd, LPARAM param) {
  FILE* out = reinterpret_cast<FILE*>(param);
  RECT r, c;
  GetWindowRect(hwnd, &r);
  GetClientRect(hwnd, &c);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  std::fprintf(out, "window hwnd=%p title=%s class=%s visible=%d enabled=%d rect=%ld,%ld,%ld,%ld client=%ld,%ld caption=%d sizing=%d\n",
               static_cast<void*>(hwnd), Utf8(TextOf(hwnd)).c_str(), Utf8(ClassOf(hwnd)).c_str(),
               IsWindowVisible(hwnd) ? 1 : 0, IsWindowEnabled(hwnd) ? 1 : 0, r.left, r.top, r.right - r.left,
               r.bottom - r.top, c.right, c.bottom, (style & WS_CAPTION) == WS_CAPTION ? 1 : 0,
               (style & WS_THICKFRAME) ? 1 : 0);
  Dump dump{out, hwnd};
  EnumChildWindows(hwnd, DumpChild, reinterpret_cast<LPARAM>(&dump));
  return TRUE;
}

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  if (TextOf(hwnd).rfind(L"Plimsar", 0) == 0 && GetParent(hwnd) == nullptr) {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 2;
  const std::wstring command = argv[2];
  int rc = 0;
  if (command == L"dump") {
    EnumWindows(DumpWindow, reinterpret_cast<LPARAM>(out));
  } else if (command == L"resize" && argc == 5) {
    HWND main = nullptr;
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&main));
    rc = main != nullptr && SetWindowPos(main, nullptr, 0, 0, _wtoi(argv[3]), _wtoi(argv[4]),
                                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
             ? 0
             : 1;
  } else {
    rc = 2;
  }
  std::fclose(out);
  return rc;
}
