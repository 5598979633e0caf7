// Looks at and prepares the program's windows from outside for the mini-play
// and notices end-to-end scenarios (tests/e2e/play_e2e.py).
//   play_probe <output file> topmost                 "topmost=<0|1>" of the window titled Plimsar*
//   play_probe <output file> settext <hex>           puts the text into its address box, as a paste would
//   play_probe <output file> point <hex> <hex|#id>   "x y": the screen centre of the child whose text
//                                                    (or control id) is given, in the visible top-level
//                                                    window whose title starts with the first text
// Texts are passed as hex of their UTF-8 bytes, so the command line stays ASCII
// whatever the locale Wine runs in. Exit code 0 when the window or child was
// found, 1 when not, 2 for a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buffer;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetClassNameW(hwnd, buffer, 256);
  return buffer;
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

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 2;
  const std::wstring command = argv[2];
  int rc = 1;
  if (command == L"topmost" && argc == 3) {
    if (HWND main = TopWindow(L"Plimsar")) {
      std::fprintf(out, "topmost=%d\n", (GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
      rc = 0;
    }
  } else if (command == L"settext" && argc == 4) {
    ChildSearch edit;
    edit.cls = L"Edit";
    if (HWND main = TopWindow(L"Plimsar")) {
      if (HWND box = Child(main, edit)) {
        const std::wstring text = FromHexUtf8(argv[3]);
        SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                            nullptr);
        std::fprintf(out, "ok\n");
        rc = 0;
      }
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
    if (HWND top = TopWindow(FromHexUtf8(argv[3]))) {
      if (HWND hwnd = Child(top, child)) {
        RECT r;
        GetWindowRect(hwnd, &r);
        std::fprintf(out, "%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        rc = 0;
      }
    }
  } else {
    rc = 2;
  }
  std::fclose(out);
  return rc;
}
