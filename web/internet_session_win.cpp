// The Internet session as WinINet itself: every call is the WinINet call of the
// same name (wide forms), texts converted with code page 936.
#include <windows.h>
#include <wininet.h>

#include <string>

#include "text/codepage.h"
#include "web/internet_session.h"

namespace {

std::wstring Wide(std::string_view text) {
  std::u16string units = ToUtf16(CodePage::kGbk, text);
  return std::wstring(units.begin(), units.end());
}

Text Narrow(const wchar_t* units, std::size_t count) {
  return FromUtf16(CodePage::kGbk, std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

// Closes a WinINet handle when it goes.
class Handle {
 public:
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() {
    if (h_) InternetCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

class WinRequest : public InternetRequest {
 public:
  explicit WinRequest(HINTERNET h) : handle_(h) {}

  bool Send(std::string_view headers, const std::uint8_t* body, std::size_t bodyLength) override {
    std::wstring wide = Wide(headers);
    return HttpSendRequestW(handle_.get(), wide.empty() ? nullptr : wide.c_str(), static_cast<DWORD>(wide.size()),
                            const_cast<std::uint8_t*>(body), static_cast<DWORD>(body ? bodyLength : 0)) != FALSE;
  }

  bool Read(std::uint8_t* buffer, std::size_t size, std::size_t* read) override {
    DWORD got = 0;
    BOOL ok = InternetReadFile(handle_.get(), buffer, static_cast<DWORD>(size), &got);
    *read = ok ? got : 0;
    return ok != FALSE;
  }

  // Wine answers even when no response came, with an empty block: that is
  // "no headers", as WinINet on Windows reports it.
  std::optional<Text> RawHeaders() override {
    std::optional<Text> raw = Query(HTTP_QUERY_RAW_HEADERS_CRLF);
    if (raw && raw->rfind("HTTP/", 0) != 0) return std::nullopt;
    return raw;
  }

  std::optional<Text> ContentLength() override { return Query(HTTP_QUERY_CONTENT_LENGTH); }

 private:
  std::optional<Text> Query(DWORD level) {
    DWORD bytes = 0;
    HttpQueryInfoW(handle_.get(), level, nullptr, &bytes, nullptr);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(handle_.get(), level, buffer.data(), &bytes, nullptr)) return std::nullopt;
    return Narrow(buffer.data(), bytes / sizeof(wchar_t));
  }

  Handle handle_;
};

class WinConnection : public InternetConnection {
 public:
  explicit WinConnection(HINTERNET h) : handle_(h) {}

  std::unique_ptr<InternetRequest> OpenRequest(std::string_view verb, std::string_view path, std::string_view version,
                                               std::uint32_t flags) override {
    std::wstring v = Wide(verb);
    std::wstring p = Wide(path);
    std::wstring ver = Wide(version);
    HINTERNET h = HttpOpenRequestW(handle_.get(), v.c_str(), p.c_str(), ver.c_str(), nullptr, nullptr, flags, 0);
    if (!h) return nullptr;
    return std::make_unique<WinRequest>(h);
  }

 private:
  Handle handle_;
};

class WinSession : public InternetSession {
 public:
  explicit WinSession(HINTERNET h) : handle_(h) {}

  std::unique_ptr<InternetConnection> Connect(std::string_view host, int port, const std::optional<Text>& userName,
                                              const std::optional<Text>& password) override {
    std::wstring h = Wide(host);
    std::wstring user = userName ? Wide(*userName) : std::wstring();
    std::wstring pass = password ? Wide(*password) : std::wstring();
    HINTERNET c = InternetConnectW(handle_.get(), h.c_str(), static_cast<INTERNET_PORT>(port),
                                   userName ? user.c_str() : nullptr, password ? pass.c_str() : nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    if (!c) return nullptr;
    return std::make_unique<WinConnection>(c);
  }

  std::unique_ptr<InternetRequest> OpenUrl(std::string_view address, std::uint32_t flags) override {
    std::wstring a = Wide(address);
    HINTERNET h = InternetOpenUrlW(handle_.get(), a.c_str(), nullptr, 0, flags, 0);
    if (!h) return nullptr;
    return std::make_unique<WinRequest>(h);
  }

 private:
  Handle handle_;
};

}  // namespace

std::unique_ptr<InternetSession> OpenInternetSession(std::string_view agent, InternetAccess access,
                                                     const std::optional<Text>& proxyName,
                                                     const std::optional<Text>& proxyBypass) {
  std::wstring a = Wide(agent);
  std::wstring proxy = proxyName ? Wide(*proxyName) : std::wstring();
  std::wstring bypass = proxyBypass ? Wide(*proxyBypass) : std::wstring();
  HINTERNET h = InternetOpenW(a.c_str(), static_cast<DWORD>(access), proxyName ? proxy.c_str() : nullptr,
                              proxyBypass ? bypass.c_str() : nullptr, 0);
  if (!h) return nullptr;
  return std::make_unique<WinSession>(h);
}

bool InternetConnectedState() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

void TrustExtraCertificateAuthorities(std::string_view) {}
