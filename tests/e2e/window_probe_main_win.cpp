// Looks at and prepares the program's windows from outside, as another Windows
// program would, for the end-to-end tests.
//   window_probe <output file> dump            every top-level window and its children
//   window_probe <output file> resize W H      resizes the window whose caption starts
//                                              with "Plimsar" to an outer size of W x H
//   window_probe <output file> place L T W H   restores that window from maximized or minimized
//                                              and gives it the outer rectangle L,T,W,H
//   window_probe <output file> maximize        maximizes it as its maximize button does
//   window_probe <output file> topmost         "topmost=<0|1>" of the window titled Plimsar*
//   window_probe <output file> settext <hex>   puts the text into its address box, as a paste would
//   window_probe <output file> point <hex> <hex|#id|Edit>
//                                              "x y": the screen centre of the child whose text
//                                              (control id, or class Edit) is given, in the visible
//                                              top-level window whose title starts with the first text
// Texts on the command line are hex of their UTF-8 bytes, so it stays ASCII
// whatever the locale Wine runs in. The dump output is UTF-8 lines:
//   window hwnd=<h> title=<caption> class=<c> visible=<0|1> enabled=<0|1>
//          rect=<l>,<t>,<w>,<h> client=<w>,<h> caption=<0|1> sizing=<0|1>
//   child hwnd=<h> parent=<h> top=<top-level h> class=<c> text=<t> own_visible=<0|1>
//          shown=<0|1> rect=<l>,<t>,<w>,<h> screen=<l>,<t>
//          (rect's left/top in the parent's client area, screen's on the screen)
// Exit code 0 when the window or child was found, 1 when not, 2 for a usage or
// output error, 3 for a crash; every failure says why on the error output.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plimsar {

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

std::wstring FromHexUtf8(const std::wstring& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::wcstol(hex.substr(i, 2).c_str(), nullptr, 16)));
  }
  if (bytes.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

struct Search {
  std::wstring prefix;
  HWND found = nullptr;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  if (GetParent(hwnd) == nullptr && IsWindowVisible(hwnd) && TextOf(hwnd).rfind(search->prefix, 0) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND TopWindow(const std::wstring& prefix) {
  Search search{prefix};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  std::wstring text;
  std::wstring cls;
  int id = -1;
  HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(param);
  const bool match = search->id >= 0      ? GetDlgCtrlID(hwnd) == search->id
                     : !search->cls.empty() ? ClassOf(hwnd) == search->cls
                                            : TextOf(hwnd) == search->text;
  if (match) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND Child(HWND top, ChildSearch search) {
  EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

}  // namespace plimsar

using namespace plimsar;


// A crash says what it was instead of ending the probe without a word.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "window_probe: crashed: exception 0x%08lx at %p\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  ExitProcess(3);
}

// Exit code 1 with the reason on the error output.
int NotFound(const char* what, const std::wstring& which = std::wstring()) {
  std::fprintf(stderr, "window_probe: %s%s%s\n", what, which.empty() ? "" : " ", Utf8(which).c_str());
  return 1;
}

int wmain(int argc, wchar_t** argv) {
  SetUnhandledExceptionFilter(ReportCrash);
  if (argc < 3) {
    std::fprintf(stderr, "window_probe: usage: window_probe <output file> <command> [arguments]\n");
    return 2;
  }
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) {
    std::fprintf(stderr, "window_probe: cannot write %s: %s\n", Utf8(argv[1]).c_str(), std::strerror(errno));
    return 2;
  }
  const std::wstring command = argv[2];
  int rc = 1;
  if (command == L"dump") {
    SetLastError(0);
    if (EnumWindows(DumpWindow, reinterpret_cast<LPARAM>(out)) || GetLastError() == 0) {
      rc = 0;
    } else {
      std::fprintf(stderr, "window_probe: EnumWindows failed with error %lu\n", GetLastError());
    }
  } else if (command == L"resize" && argc == 5) {
    HWND main = TopWindow(L"Plimsar");
    if (!main) {
      rc = NotFound("no visible top-level window titled", L"Plimsar*");
    } else if (SetWindowPos(main, nullptr, 0, 0, _wtoi(argv[3]), _wtoi(argv[4]),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
      rc = 0;
    } else {
      std::fprintf(stderr, "window_probe: SetWindowPos failed with error %lu\n", GetLastError());
    }
  } else if (command == L"place" && argc == 7) {
    HWND main = TopWindow(L"Plimsar");
    if (!main) {
      rc = NotFound("no visible top-level window titled", L"Plimsar*");
    } else {
      if (IsZoomed(main) || IsIconic(main)) ShowWindow(main, SW_RESTORE);
      if (SetWindowPos(main, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]),
                       SWP_NOZORDER | SWP_NOACTIVATE)) {
        rc = 0;
      } else {
        std::fprintf(stderr, "window_probe: SetWindowPos failed with error %lu\n", GetLastError());
      }
    }
  } else if (command == L"maximize" && argc == 3) {
    if (HWND main = TopWindow(L"Plimsar")) {
      PostMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      rc = 0;
    } else {
      rc = NotFound("no visible top-level window titled", L"Plimsar*");
    }
  } else if (command == L"topmost" && argc == 3) {
    if (HWND main = TopWindow(L"Plimsar")) {
      std::fprintf(out, "topmost=%d\n", (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
      rc = 0;
    } else {
      rc = NotFound("no visible top-level window titled", L"Plimsar*");
    }
  } else if (command == L"settext" && argc == 4) {
    ChildSearch edit;
    edit.cls = L"Edit";
    HWND main = TopWindow(L"Plimsar");
    HWND box = main ? Child(main, edit) : nullptr;
    if (box) {
      const std::wstring text = FromHexUtf8(argv[3]);
      SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
      std::fprintf(out, "ok\n");
      rc = 0;
    } else {
      rc = main ? NotFound("no Edit box in the window titled", L"Plimsar*")
                : NotFound("no visible top-level window titled", L"Plimsar*");
    }
  } else if (command == L"point" && argc == 5) {
    ChildSearch child;
    const std::wstring which = argv[4];
    if (!which.empty() && which[0] == L'#') {
      child.id = _wtoi(which.c_str() + 1);
    } else if (which == L"Edit") {
      child.cls = which;
    } else {
      child.text = FromHexUtf8(which);
    }
    HWND top = TopWindow(FromHexUtf8(argv[3]));
    HWND hwnd = top ? Child(top, child) : nullptr;
    if (hwnd) {
      RECT r;
      GetWindowRect(hwnd, &r);
      std::fprintf(out, "%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      rc = 0;
    } else {
      rc = top ? NotFound("no such child in the window titled", FromHexUtf8(argv[3]))
               : NotFound("no visible top-level window titled", FromHexUtf8(argv[3]));
    }
  } else {
    std::fprintf(stderr, "window_probe: unknown command or wrong arguments\n");
    rc = 2;
  }
  if (std::fclose(out) != 0 && rc == 0) {
    std::fprintf(stderr, "window_probe: writing %s failed: %s\n", Utf8(argv[1]).c_str(), std::strerror(errno));
    rc = 2;
  }
  return rc;
}
