// The Windows toolkit as real windows: needs an X display under Wine.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ui/toolkit_win.h"

#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <servprov.h>
#include <urlmon.h>
#include <objidl.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "tests/ui/system_input_win.h"
#include "tests/ui/two_colour_jpeg_win.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plimsar {

namespace ui {
namespace {

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

WindowForm MainForm() {
  WindowForm f;
  f.name = "Main";
  f.caption = "测试窗口";
  f.outerWidth = 400;
  f.outerHeight = 300;
  f.dragAnywhere = true;
  ControlForm hidden = MakeControl("浏览框2", ControlKind::kWebBrowser, "", 16, 64, 100, 100);
  hidden.visible = false;
  ControlForm caption = MakeControl("标签1", ControlKind::kLabel, "分组框1", 5, 20, 60, 15, "视频地址：");
  caption.textColor = 0x000000;
  caption.backColor = 0xFFFFFF;
  ControlForm strip = MakeControl("标签2", ControlKind::kLabel, "分组框1", 0, 7, 378, 40);
  strip.backColor = 0xFFFFFF;
  ControlForm big = MakeControl("标签3", ControlKind::kLabel, "", 4, 60, 300, 24, "请输入正确的网址！");
  big.textColor = 0x0000FF;
  big.backColor = kButtonFaceColor;
  big.font = {"宋体", 19, true, kGb2312Charset};
  f.controls = {
      hidden,
      MakeControl("分组框1", ControlKind::kGroupBox, "", 0, -5, 380, 50),
      MakeControl("编辑框1", ControlKind::kEdit, "分组框1", 70, 15, 200, 25),
      caption,
      MakeControl("超级按钮1", ControlKind::kStyledButton, "分组框1", 290, 12, 80, 30, "迷你播放"),
      strip,
      big,
      MakeControl("按钮1", ControlKind::kPushButton, "", 10, 100, 110, 30, "我 知 道 了"),
      MakeControl("浏览框1", ControlKind::kWebBrowser, "", 0, 0, 380, 260),
  };
  return f;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  return all;
}

RECT RectInParent(HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

class WinToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr) << "no windows can be made: these tests need an X display (scripts/test.sh gives one)";
    DestroyWindow(probe);
    tk = std::make_unique<WinToolkit>();
    ASSERT_TRUE(tk->InitializeOle());
  }
  void TearDown() override {
    tk.reset();
    PumpPending();
    OleUninitialize();
  }
  HWND Handle(Window* w) { return reinterpret_cast<HWND>(w->NativeHandle()); }
  HWND Control(Window* w, const char* name) { return WinToolkit::ControlHandle(*w, name); }

  std::unique_ptr<WinToolkit> tk;
};

TEST_F(WinToolkitTest, ControlsHaveFormGeometryStackingFontsAndVisibility) {
  Window* w = tk->Load(MainForm(), {});
  HWND main = Handle(w);
  struct Expect {
    const char* name;
    int left, top, width, height;
  };
  for (const Expect& e : {Expect{"分组框1", 0, -5, 380, 50}, Expect{"编辑框1", 70, 15, 200, 25},
                          Expect{"标签2", 0, 7, 378, 40}, Expect{"浏览框2", 16, 64, 100, 100},
                          Expect{"浏览框1", 0, 0, 380, 260}}) {
    SCOPED_TRACE(e.name);
    RECT rc = RectInParent(Control(w, e.name));
    EXPECT_EQ(rc.left, e.left);
    EXPECT_EQ(rc.top, e.top);
    EXPECT_EQ(rc.right - rc.left, e.width);
    EXPECT_EQ(rc.bottom - rc.top, e.height);
    ui::Control* c = w->FindControl(e.name);
    EXPECT_EQ(c->Left(), e.left);
    EXPECT_EQ(c->Width(), e.width);
  }
  // The first child of a parent lies in front.
  EXPECT_EQ(Children(main), (std::vector<HWND>{Control(w, "浏览框2"), Control(w, "分组框1"), Control(w, "标签3"),
                                               Control(w, "按钮1"), Control(w, "浏览框1")}));
  EXPECT_EQ(Children(Control(w, "分组框1")),
            (std::vector<HWND>{Control(w, "编辑框1"), Control(w, "标签1"), Control(w, "超级按钮1"), Control(w, "标签2")}));
  EXPECT_EQ(GetParent(Control(w, "编辑框1")), Control(w, "分组框1"));

  // Fonts: the form's own, else the default GUI font.
  LOGFONTW font = {};
  auto bigFont = reinterpret_cast<HFONT>(SendMessageW(Control(w, "标签3"), WM_GETFONT, 0, 0));
  ASSERT_TRUE(GetObjectW(bigFont, sizeof(font), &font));
  EXPECT_EQ(std::wstring(font.lfFaceName), L"宋体");
  EXPECT_EQ(font.lfHeight, -19);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfCharSet, GB2312_CHARSET);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(Control(w, "编辑框1"), WM_GETFONT, 0, 0)),
            GetStockObject(DEFAULT_GUI_FONT));

  // Texts cross as code page 936.
  EXPECT_EQ(w->FindControl("按钮1")->GetText(), "我 知 道 了");
  wchar_t buffer[64];
  GetWindowTextW(Control(w, "超级按钮1"), buffer, 64);
  EXPECT_EQ(std::wstring(buffer), L"迷你播放");

  // Visibility is the control's own.
  ui::Control* hidden = w->FindControl("浏览框2");
  EXPECT_FALSE(hidden->Visible());
  EXPECT_FALSE(IsWindowVisible(Control(w, "浏览框2")));
  EXPECT_TRUE(w->FindControl("标签1")->Visible());
  w->FindControl("分组框1")->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(Control(w, "标签1")));
  EXPECT_TRUE(w->FindControl("标签1")->Visible());

  w->FindControl("编辑框1")->SetWidth(-20);
  EXPECT_EQ(w->FindControl("编辑框1")->Width(), 0);
  w->FindControl("超级按钮1")->SetLeft(-30);
  EXPECT_EQ(RectInParent(Control(w, "超级按钮1")).left, -30);
}

TEST_F(WinToolkitTest, CaptionTopmostAndBorderSetTheWindowStyles) {
  Window* w = tk->Load(MainForm(), {});
  HWND main = Handle(w);
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(w->ClientWidth(), client.right);
  EXPECT_EQ(w->ClientHeight(), client.bottom);

  w->SetCaption("Plimsar 使用人数：12");
  wchar_t caption[64];
  GetWindowTextW(main, caption, 64);
  EXPECT_EQ(std::wstring(caption), L"Plimsar 使用人数：12");
  EXPECT_EQ(w->Caption(), "Plimsar 使用人数：12");

  EXPECT_FALSE(w->Topmost());
  w->SetTopmost(true);
  EXPECT_TRUE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
  w->SetTopmost(false);
  EXPECT_FALSE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

  w->SetBorder(Border::kNone);
  EXPECT_FALSE(GetWindowLongPtrW(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
  w->SetVisible(false);  // a hidden window changes its border too
  w->SetBorder(Border::kNormalResizable);
  EXPECT_EQ((GetWindowLongPtrW(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME)), WS_CAPTION | WS_THICKFRAME);

  // The tutorial's border: fixed, close box only.
  WindowForm fixedForm = MainForm();
  fixedForm.name = "Fixed";
  fixedForm.border = Border::kNormalFixed;
  fixedForm.minimizeBox = fixedForm.maximizeBox = false;
  LONG_PTR style = GetWindowLongPtrW(Handle(tk->Load(fixedForm, {})), GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            WS_CAPTION | WS_SYSMENU);

  // A destroyed window has no caption.
  w->RequestDestroy();
  ASSERT_TRUE(PumpUntil([&] { return !w->Exists(); }));
  EXPECT_EQ(w->Caption(), "");
}

TEST_F(WinToolkitTest, EditBoxAnnouncesKeysThenStillGetsThem) {
  std::vector<std::string> log;
  WindowEvents ev;
  ev.keyDown = [&](const Text& control, int key, int) { log.push_back(control + " " + std::to_string(key)); };
  Window* w = tk->Load(MainForm(), ev);
  HWND edit = Control(w, "编辑框1");
  w->FindControl("编辑框1")->SetText("abc");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);  // the edit box still gets the key
  EXPECT_EQ(log, (std::vector<std::string>{"编辑框1 13", "编辑框1 46"}));
  EXPECT_EQ(w->FindControl("编辑框1")->GetText(), "");
}

// A loopback HTTP server on its own thread that records request lines.
class RecordingServer {
 public:
  RecordingServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 8);
    int size = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingServer() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  int Port() const { return port_; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  bool Saw(const std::string& requestLineStart) {
    auto all = Requests();
    return std::any_of(all.begin(), all.end(), [&](auto& r) { return r.rfind(requestLineStart, 0) == 0; });
  }

 private:
  void Serve() {
    for (;;) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char buffer[2048];
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request.substr(0, request.find("\r\n")));
      }
      // Paths that start with /attachment answer a text file to be saved,
      // as a hostile page's frame would; every other path a small page.
      static const char kPage[] =
          "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\nConnection: close\r\n\r\n"
          "<html></html>";
      static const char kAttachment[] =
          "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n"
          "Content-Disposition: attachment; filename=notes.txt\r\nContent-Length: 15\r\n"
          "Connection: close\r\n\r\nwritten by page";
      const bool attachment = request.rfind("GET /attachment", 0) == 0;
      send(client, attachment ? kAttachment : kPage,
           static_cast<int>(attachment ? sizeof(kAttachment) - 1 : sizeof(kPage) - 1), 0);
      closesocket(client);
    }
  }

  SOCKET listener_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

TEST_F(WinToolkitTest, BrowsersRequestTheirAddressFromTheServer) {
  RecordingServer server;
  std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
  WindowForm form = MainForm();
  form.controls.back().text = origin + "/start";
  Window* w = tk->Load(form, {});
  EXPECT_EQ(w->FindControl("浏览框1")->Address(), origin + "/start");
  ASSERT_TRUE(PumpUntil([&] { return server.Saw("GET /start "); })) << "no request for the start address";

  // The hidden browser navigates when its address is set; setting the same
  // address again navigates again.
  ui::Control* hidden = w->FindControl("浏览框2");
  hidden->SetAddress(origin + "/hidden");
  ASSERT_TRUE(PumpUntil([&] { return server.Saw("GET /hidden "); }));
  auto count = [&] {
    auto all = server.Requests();
    return std::count_if(all.begin(), all.end(), [](auto& r) { return r.rfind("GET /hidden ", 0) == 0; });
  };
  hidden->SetAddress(origin + "/hidden");
  EXPECT_TRUE(PumpUntil([&] { return count() == 2; }));
  EXPECT_EQ(WinToolkit::BrowserLocation(*w, "浏览框2"), WideText(origin + "/hidden"));

  // The control follows its host's size.
  ui::Control* player = w->FindControl("浏览框1");
  player->SetWidth(200);
  player->SetHeight(120);
  HWND embedded = GetWindow(Control(w, "浏览框1"), GW_CHILD);
  ASSERT_NE(embedded, nullptr);
  RECT rc;
  GetWindowRect(embedded, &rc);
  EXPECT_EQ(rc.right - rc.left, 200);
  EXPECT_EQ(rc.bottom - rc.top, 120);
}

// Calls the sink as the control does when a document is complete: DocumentComplete(pDisp, URL).
void SendDocumentComplete(IDispatch* sink, IDispatch* which) {
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(L"http://127.0.0.1/");
  VariantInit(&args[1]);
  args[1].vt = VT_DISPATCH;
  args[1].pdispVal = which;
  DISPPARAMS params = {args, nullptr, 2, 0};
  sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
               nullptr);
  SysFreeString(args[0].bstrVal);
}

// Wine has no HTML engine here, so no document ever completes: the events are
// sent to the sink the way the control sends them.
TEST_F(WinToolkitTest, DocumentCompleteOfTheTopDocumentRaisesDocumentReady) {
  std::vector<std::string> ready;
  WindowEvents ev;
  ev.documentReady = [&](const Text& control) { ready.push_back(control); };
  Window* w = tk->Load(MainForm(), ev);
  IDispatch* sink = WinToolkit::BrowserEventSink(*w, "浏览框2");
  IDispatch* self = WinToolkit::BrowserDispatch(*w, "浏览框2");
  IDispatch* other = WinToolkit::BrowserDispatch(*w, "浏览框1");  // stands for a frame's browser
  ASSERT_TRUE(sink && self && other);
  SendDocumentComplete(sink, self);
  SendDocumentComplete(sink, other);
  SendDocumentComplete(sink, self);
  EXPECT_EQ(ready, (std::vector<std::string>{"浏览框2", "浏览框2"}));
  sink->Release();
  self->Release();
  other->Release();
}

// Calls the sink as the control does before a download: FileDownload with
// (ActiveDocument, &Cancel), or only &Cancel as before Internet Explorer 7.
VARIANT_BOOL SendFileDownload(IDispatch* sink, int activeDocument) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BOOL | VT_BYREF;
  args[0].pboolVal = &cancel;
  VariantInit(&args[1]);
  args[1].vt = VT_BOOL;
  args[1].boolVal = activeDocument > 0 ? VARIANT_TRUE : VARIANT_FALSE;
  DISPPARAMS params = {args, nullptr, activeDocument < 0 ? 1u : 2u, 0};
  sink->Invoke(DISPID_FILEDOWNLOAD, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
               nullptr);
  return cancel;
}

// Every download is cancelled; a document the control shows itself is not.
TEST_F(WinToolkitTest, FileDownloadIsCancelledUnlessTheControlShowsTheDocument) {
  Window* w = tk->Load(MainForm(), {});
  struct Case {
    int activeDocument;  // 1: a document the control shows, 0: a file, -1: the older form without it
    VARIANT_BOOL cancel;
  };
  const Case cases[] = {{0, VARIANT_TRUE}, {1, VARIANT_FALSE}, {-1, VARIANT_TRUE}};
  for (const char* control : {"浏览框1", "浏览框2"}) {
    IDispatch* sink = WinToolkit::BrowserEventSink(*w, control);
    ASSERT_NE(sink, nullptr);
    int refused = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(control) + " activeDocument=" + std::to_string(c.activeDocument));
      EXPECT_EQ(SendFileDownload(sink, c.activeDocument), c.cancel);
      if (c.cancel) ++refused;
      EXPECT_EQ(WinToolkit::BrowserRefusedDownloads(*w, control), refused);
    }
    sink->Release();
  }
}

// The site's download manager takes every download and starts none: the
// address it is handed is never fetched.
TEST_F(WinToolkitTest, SiteDownloadManagerStartsNoDownload) {
  RecordingServer server;
  const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/attachment-manager";
  Window* w = tk->Load(MainForm(), {});
  IUnknown* site = WinToolkit::BrowserSite(*w, "浏览框1");
  ASSERT_NE(site, nullptr);
  IServiceProvider* services = nullptr;
  ASSERT_EQ(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)), S_OK);
  // SID_SDownloadManager is __uuidof(IDownloadManager); nothing else is offered.
  IUnknown* other = nullptr;
  EXPECT_EQ(services->QueryService(IID_IWebBrowserApp, IID_IUnknown, reinterpret_cast<void**>(&other)),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  IDownloadManager* manager = nullptr;
  ASSERT_EQ(services->QueryService(__uuidof(IDownloadManager), __uuidof(IDownloadManager), reinterpret_cast<void**>(&manager)),
            S_OK);
  IMoniker* moniker = nullptr;
  ASSERT_EQ(CreateURLMonikerEx(nullptr, address.c_str(), &moniker, URL_MK_UNIFORM), S_OK);
  IBindCtx* context = nullptr;
  ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
  EXPECT_EQ(manager->Download(moniker, context, BINDVERB_GET, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
  EXPECT_EQ(WinToolkit::BrowserRefusedDownloads(*w, "浏览框1"), 1);
  // A control of ours that binds the same kind of moniker does reach the
  // server, so its silence below means something.
  ui::Control* hidden = w->FindControl("浏览框2");
  hidden->SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/after-manager");
  ASSERT_TRUE(PumpUntil([&] { return server.Saw("GET /after-manager "); }));
  EXPECT_FALSE(server.Saw("GET /attachment-manager "));
  context->Release();
  moniker->Release();
  manager->Release();
  services->Release();
  site->Release();
}

// The real control pointed at an attachment (a text file to be saved, as a
// hostile player's frame serves it): the request goes out, and no file named
// after it appears in the user's folders and no other window shows (no
// download prompt). How far Wine's control gets is recorded with the result.
TEST_F(WinToolkitTest, AttachmentOpensNoPromptAndWritesNoFile) {
  RecordingServer server;
  wchar_t profile[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  // Every notes*.txt under the profile, outside the engine's cache.
  std::function<int(const std::wstring&)> countNotes = [&](const std::wstring& folder) {
    int found = 0;
    WIN32_FIND_DATAW entry;
    HANDLE walk = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (walk == INVALID_HANDLE_VALUE) return 0;
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L".." || name == L"INetCache" || name == L"Temporary Internet Files") continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        found += countNotes(folder + L"\\" + name);
      } else if (name.rfind(L"notes", 0) == 0) {
        ++found;
      }
    } while (FindNextFileW(walk, &entry));
    FindClose(walk);
    return found;
  };
  const int notesBefore = countNotes(profile);
  Window* w = tk->Load(MainForm(), {});
  auto otherWindows = [&] {
    struct Seen {
      HWND ours;
      int others = 0;
    } seen{Control(w, "浏览框1") ? GetAncestor(Control(w, "浏览框1"), GA_ROOT) : nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Seen*>(p);
          DWORD process = 0;
          GetWindowThreadProcessId(h, &process);
          if (process == GetCurrentProcessId() && h != s->ours && IsWindowVisible(h)) ++s->others;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    return seen.others;
  };
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
  for (const char* control : {"浏览框1", "浏览框2"}) {
    SCOPED_TRACE(control);
    const std::string path = std::string("/attachment-") + (control[std::strlen(control) - 1] == '1' ? "1" : "2");
    w->FindControl(control)->SetAddress(origin + path);
    ASSERT_TRUE(PumpUntil([&] { return server.Saw("GET " + path + " "); }));
    // The control has the reply; a page after it shows what it did with it.
    w->FindControl(control)->SetAddress(origin + path + "-after");
    ASSERT_TRUE(PumpUntil([&] { return server.Saw("GET " + path + "-after "); }));
    EXPECT_EQ(otherWindows(), 0) << "a window besides ours showed";
    RecordProperty(std::string("refused_downloads_") + path.substr(1),
                   WinToolkit::BrowserRefusedDownloads(*w, control));
  }
  EXPECT_EQ(countNotes(profile), notesBefore) << "a notes file appeared in the user's folders";
}

bool Near(COLORREF a, COLORREF b) {
  auto d = [](int x, int y) { return std::abs(x - y) <= 40; };
  return d(GetRValue(a), GetRValue(b)) && d(GetGValue(a), GetGValue(b)) && d(GetBValue(a), GetBValue(b));
}

TEST_F(WinToolkitTest, PictureBoxDrawsAtNaturalSizeUnderItsTransparentLabel) {
  std::vector<std::uint8_t> jpeg = TwoColourJpeg(60, 40);
  ASSERT_GT(jpeg.size(), 100u);
  ASSERT_EQ(jpeg[0], 0xFF);
  ASSERT_EQ(jpeg[1], 0xD8);
  WindowForm f;
  f.name = "Pictures";
  f.caption = "图片";
  f.outerWidth = 300;
  f.outerHeight = 200;
  ControlForm label = MakeControl("透明标签1", ControlKind::kTransparentLabel, "图片框1", 2, 2, 56, 20, "图图");
  label.textColor = 0xFFFFFF;
  label.font = {"宋体", 12, true, kGb2312Charset};
  ControlForm picture = MakeControl("图片框1", ControlKind::kPictureBox, "", 10, 10, 100, 35);
  picture.picture = jpeg.data();
  picture.pictureSize = jpeg.size();
  ControlForm styled = MakeControl("超级按钮1", ControlKind::kStyledButton, "", 150, 10, 80, 30, "迷你播放");
  f.controls = {label, picture, styled};
  Window* w = tk->Load(f, {});
  UpdateWindow(Handle(w));
  PumpPending();
  HWND box = Control(w, "图片框1");
  RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  HDC dc = GetDC(box);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(Near(GetPixel(dc, 5, 30), RGB(255, 0, 0)));   // left half
  EXPECT_TRUE(Near(GetPixel(dc, 50, 30), RGB(0, 0, 255)));  // right half
  EXPECT_EQ(GetPixel(dc, 80, 20), face);                    // right of the picture: the box's background
  EXPECT_TRUE(Near(GetPixel(dc, 50, 8), RGB(0, 0, 255)));   // inside the label, beside its text: the picture
  int white = 0;
  for (int y = 2; y < 22; ++y) {
    for (int x = 2; x < 58; ++x) white += Near(GetPixel(dc, x, y), RGB(255, 255, 255));
  }
  EXPECT_GT(white, 10) << "the label's white text is not drawn over the picture";
  ReleaseDC(box, dc);

  HDC buttonDc = GetDC(Control(w, "超级按钮1"));
  EXPECT_EQ(GetPixel(buttonDc, 4, 4), RGB(0x2B, 0x7C, 0xD3));
  ReleaseDC(Control(w, "超级按钮1"), buttonDc);
}


// The hints of the tutorial, twice over: wider than their label in any font.
constexpr char kLongHint[] = "按下F11显示、隐藏视频搜索。按下F10显示、隐藏标题栏。";

TEST_F(WinToolkitTest, TransparentLabelDrawsOneLineClippedAtItsRightEdge) {
  WindowForm f;
  f.name = "Hints";
  f.caption = "图文教程";
  f.outerWidth = 435;
  f.outerHeight = 200;
  ControlForm hint = MakeControl("透明标签1", ControlKind::kTransparentLabel, "图片框2", 20, 28, 175, 30, kLongHint);
  hint.textColor = 0x000000;
  hint.font = {"宋体", 12, true, kGb2312Charset};
  ControlForm box = MakeControl("图片框2", ControlKind::kPictureBox, "", 0, 10, 430, 145);
  box.backColor = 0xFFFFFF;
  f.controls = {hint, box};
  Window* w = tk->Load(f, {});
  HWND picture = Control(w, "图片框2");
  RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpPending();

  HDC dc = GetDC(picture);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Control(w, "透明标签1"), WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  std::wstring text = WideText(kLongHint);
  SIZE extent = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ASSERT_GT(extent.cx, 175) << "the text must be wider than its label";
  ASSERT_LT(metrics.tmHeight, 30) << "the label must have room for a second line";
  // Ink: the black text on the white box. Rows are the label's own (top 28).
  auto ink = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = 28 + y0; y < 28 + y1; ++y) {
      for (int x = x0; x < x1; ++x) n += Near(GetPixel(dc, x, y), RGB(0, 0, 0));
    }
    return n;
  };
  int firstLine = ink(20, 195, 0, metrics.tmHeight);
  int rightEdge = ink(185, 195, 0, metrics.tmHeight);
  int secondLine = ink(20, 195, metrics.tmHeight, 30);
  int beyond = ink(195, 260, 0, 30);
  ReleaseDC(picture, dc);
  EXPECT_GT(firstLine, 20);
  EXPECT_GT(rightEdge, 0) << "the line is cut short instead of running to the right edge";
  EXPECT_EQ(secondLine, 0) << "the text wrapped onto a second line";
  EXPECT_EQ(beyond, 0) << "the text runs past the label";
}

TEST_F(WinToolkitTest, WideningRepaintsWhatTheGroupBoxUncovers) {
  // The search bar's shape: a group box across the window with a white strip
  // of fixed width in it; the layout stretches the box to the client width.
  WindowForm f = MainForm();
  Window* w = nullptr;
  WindowEvents ev;
  ev.attached = [&](Window& window) { w = &window; };
  ev.sizeChanged = [&] { w->FindControl("分组框1")->SetWidth(w->ClientWidth()); };
  tk->Load(f, ev);
  HWND main = Handle(w);
  UpdateWindow(main);
  PumpPending();
  int before = w->FindControl("分组框1")->Width();
  ASSERT_GT(before, 378 + 4);

  RECT rc;
  GetWindowRect(main, &rc);
  SetWindowPos(main, nullptr, rc.left, rc.top, 600, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(main);
  PumpPending();
  int after = w->FindControl("分组框1")->Width();
  ASSERT_EQ(after, w->ClientWidth());
  ASSERT_GT(after, before + 100);

  // Right of the strip, the box is its own colour, row after row, up to its
  // new right edge: no frame line is left where the old edge was.
  HWND group = Control(w, "分组框1");
  HDC dc = GetDC(group);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  int stale = 0;
  for (int y = 10; y < 40; y += 3) {
    for (int x = 380; x < after - 4; ++x) stale += GetPixel(dc, x, y) != face;
  }
  ReleaseDC(group, dc);
  EXPECT_EQ(stale, 0) << "the box was " << before << " wide, now " << after;
}

// Presses the left button at `from`, moves to `to` and releases it there, as
// real input of the system.
void DragWithMouse(POINT from, POINT to) {
  POINT middle = {(from.x + to.x) / 2, (from.y + to.y) / 2};
  INPUT inputs[] = {MouseAt(from, 0), MouseAt(from, MOUSEEVENTF_LEFTDOWN), MouseAt(middle, 0), MouseAt(to, 0),
                    MouseAt(to, MOUSEEVENTF_LEFTUP)};
  SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
}

TEST_F(WinToolkitTest, DragAnywhereMovesTheWindowFromLabelsButNotFromTheEditBox) {
  Window* w = tk->Load(MainForm(), {});
  HWND main = Handle(w);
  SetForegroundWindow(main);
  PumpPending();
  RECT start;
  GetWindowRect(main, &start);

  POINT from = CentreOf(Control(w, "标签1"));
  DragWithMouse(from, {from.x + 40, from.y + 30});
  RECT moved;
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(main, &moved);
    return moved.left == start.left + 40 && moved.top == start.top + 30;
  })) << "window at " << moved.left << "," << moved.top << " from " << start.left << "," << start.top;

  // The edit box takes its presses itself: the window stays.
  from = CentreOf(Control(w, "编辑框1"));
  DragWithMouse(from, {from.x + 40, from.y + 30});
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Control(w, "编辑框1"); }));
  RECT after;
  GetWindowRect(main, &after);
  EXPECT_TRUE(EqualRect(&moved, &after));
}


TEST_F(WinToolkitTest, MessageBoxIsTaskModalAndItsLoopStillDeliversHotkeys) {
  Window* w = tk->Load(MainForm(), {});
  HWND main = Handle(w);
  std::wstring seen;
  tk->InterceptHotkeys(*w, [&](int id) {
    HWND box = FindWindowW(L"#32770", L"Qesto提示：");
    wchar_t text[128] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 128);  // the box's message text
    seen = std::to_wstring(id) + L" " + text + L" main enabled=" + std::to_wstring(IsWindowEnabled(main)) +
           L" yes/no=" + std::to_wstring(GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO));
    PostMessageW(box ? box : GetActiveWindow(), WM_COMMAND, IDNO, 0);
  });
  PostMessageW(main, WM_HOTKEY, 33001, MAKELPARAM(0, VK_F11));
  // A bound against a missed answer (not a measure): the box is answered and
  // the test fails instead of waiting for ever.
  UINT_PTR guard = SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) {
    ADD_FAILURE() << "the message box was still open after 30 s: its answer was missed";
    PostMessageW(FindWindowW(L"#32770", L"Qesto提示："), WM_COMMAND, IDNO, 0);
  });
  EXPECT_EQ(tk->ShowMessageBox("软件已更新，是否更新最新版本？", "Qesto提示：", MB_YESNO | MB_ICONQUESTION), kIdNo);
  KillTimer(nullptr, guard);
  EXPECT_EQ(seen, L"33001 软件已更新，是否更新最新版本？ main enabled=0 yes/no=1");
  EXPECT_TRUE(IsWindowEnabled(main));
}


// A URL scheme of this test whose handler (cmd.exe) writes the address it was
// given to a file; registered in the classes root while the test runs.
class RecordingScheme {
 public:
  RecordingScheme() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    out_ = std::wstring(dir) + L"plimsar_shell_open_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(out_.c_str());
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c echo \"%1\">\"" + out_ + L"\"";
    HKEY key;
    RegCreateKeyExW(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
    RegCloseKey(key);
    RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kKey) + L"\\shell\\open\\command").c_str(), 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~RecordingScheme() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kKey);
    DeleteFileW(out_.c_str());
  }
  // What the handler wrote; empty until it has run.
  std::string Recorded() const {
    HANDLE file = CreateFileW(out_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char buffer[512];
    DWORD n = 0;
    ReadFile(file, buffer, sizeof(buffer), &n, nullptr);
    CloseHandle(file);
    return std::string(buffer, n);
  }

 private:
  static constexpr const wchar_t* kKey = L"plimsartest";
  std::wstring out_;
};

TEST_F(WinToolkitTest, OpenWithShellHandsTheAddressToTheSchemeHandler) {
  RecordingScheme scheme;
  tk->OpenWithShell("plimsartest://message/?uin=1&Menu=yes");
  ASSERT_TRUE(PumpUntil([&] { return scheme.Recorded().find("\r\n") != std::string::npos; }));
  EXPECT_EQ(scheme.Recorded(), "\"plimsartest://message/?uin=1&Menu=yes\"\r\n");
}

}  // namespace
}  // namespace ui

}  // namespace plimsar
