// The engine on Windows: the system's VBScript.RegExp component, created by its
// ProgID and driven through IDispatch by member name.
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <utility>

#include "regex/regex_engine.h"

namespace plimsar {

namespace {

// One owned reference on a COM automation object.
class DispatchRef {
 public:
  DispatchRef() = default;
  explicit DispatchRef(IDispatch* owned) : p_(owned) {}
  DispatchRef(const DispatchRef&) = delete;
  DispatchRef& operator=(const DispatchRef&) = delete;
  DispatchRef(DispatchRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  DispatchRef& operator=(DispatchRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~DispatchRef() { Reset(); }

  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  IDispatch* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  IDispatch* p_ = nullptr;
};

// A VARIANT that is cleared when it goes.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

BSTR MakeBstr(std::u16string_view text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

std::u16string FromBstr(BSTR text) {
  if (text == nullptr) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// Calls member `name` of `object` with `args` (in the member's order). For a
// property write the single argument is passed as the named DISPID_PROPERTYPUT.
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT argCount,
                     VARIANT* result) {
  if (object == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // IDispatch takes its arguments last to first.
  VARIANT reversed[4];
  for (UINT k = 0; k < argCount && k < 4; ++k) reversed[k] = args[argCount - 1 - k];
  DISPPARAMS params = {};
  params.rgvarg = argCount > 0 ? reversed : nullptr;
  params.cArgs = argCount;
  DISPID putId = DISPID_PROPERTYPUT;
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception = {};
  UINT argError = 0;
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &argError);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

HRESULT GetMember(IDispatch* object, const wchar_t* name, Variant& result, VARIANT* args = nullptr,
                  UINT argCount = 0) {
  return InvokeByName(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, argCount, &result.v);
}

HRESULT PutProperty(IDispatch* object, const wchar_t* name, VARIANT value) {
  return InvokeByName(object, name, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

VARIANT BoolArg(bool value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BOOL;
  V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT IntArg(int value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// A number member, truncated toward zero; 0 when it cannot be read.
int GetInteger(IDispatch* object, const wchar_t* name) {
  Variant value;
  if (FAILED(GetMember(object, name, value))) return 0;
  if (FAILED(VariantChangeType(&value.v, &value.v, 0, VT_R8))) return 0;
  return static_cast<int>(V_R8(&value.v));
}

// An object member (or an indexed item of one); empty when there is none.
DispatchRef GetObject(IDispatch* object, const wchar_t* name, int index = -1) {
  Variant value;
  VARIANT arg = IntArg(index);
  if (FAILED(GetMember(object, name, value, index >= 0 ? &arg : nullptr, index >= 0 ? 1 : 0))) return {};
  if (V_VT(&value.v) != VT_DISPATCH || V_DISPATCH(&value.v) == nullptr) return {};
  IDispatch* result = V_DISPATCH(&value.v);
  result->AddRef();
  return DispatchRef(result);
}

// The match collection that "Execute" returned.
class ComMatchList final : public RegexMatchList {
 public:
  explicit ComMatchList(DispatchRef collection) : collection_(std::move(collection)) {}

  int Count() const override { return GetInteger(collection_.get(), L"Count"); }

  std::optional<RegexMatch> Item(int index, bool withValue) const override {
    if (index < 0) return std::nullopt;
    DispatchRef match = GetObject(collection_.get(), L"Item", index);
    if (!match) return std::nullopt;
    RegexMatch result;
    if (withValue) {
      Variant value;
      if (FAILED(GetMember(match.get(), L"Value", value))) return std::nullopt;
      if (V_VT(&value.v) == VT_BSTR) result.value = FromBstr(V_BSTR(&value.v));
    }
    result.firstIndex = GetInteger(match.get(), L"FirstIndex");
    DispatchRef groups = GetObject(match.get(), L"SubMatches");
    int count = groups ? GetInteger(groups.get(), L"Count") : 0;
    for (int j = 0; j < count; ++j) {
      Variant item;
      VARIANT arg = IntArg(j);
      RegexGroup group;
      if (SUCCEEDED(GetMember(groups.get(), L"Item", item, &arg, 1)) && V_VT(&item.v) == VT_BSTR) {
        // A group that took no part comes back as an empty variant.
        group.tookPart = true;
        group.value = FromBstr(V_BSTR(&item.v));
      }
      result.groups.push_back(std::move(group));
    }
    return result;
  }

 private:
  DispatchRef collection_;
};

class ComRegexEngine final : public RegexEngine {
 public:
  explicit ComRegexEngine(DispatchRef component) : component_(std::move(component)) {}

  RegexEngineKind Kind() const override { return RegexEngineKind::kComponent; }

  void SetOptions(const RegexOptions& options) override {
    PutProperty(component_.get(), L"IgnoreCase", BoolArg(options.ignoreCase));
    PutProperty(component_.get(), L"Multiline", BoolArg(options.multiline));
    // The component has no such option (DISP_E_UNKNOWNNAME); the write is kept
    // for the component's sake and its failure changes nothing.
    PutProperty(component_.get(), L"Singleline", BoolArg(true));
    PutProperty(component_.get(), L"Global", BoolArg(options.global));
  }

  void SetPattern(std::u16string_view pattern) override {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = MakeBstr(pattern);
    PutProperty(component_.get(), L"Pattern", value);
    VariantClear(&value);
  }

  std::u16string GetPattern() const override {
    Variant value;
    if (FAILED(GetMember(component_.get(), L"Pattern", value)) || V_VT(&value.v) != VT_BSTR) return {};
    return FromBstr(V_BSTR(&value.v));
  }

  std::shared_ptr<const RegexMatchList> Execute(std::shared_ptr<const std::u16string> subject) override {
    if (!subject) return nullptr;
    Variant source;
    V_VT(&source.v) = VT_BSTR;
    V_BSTR(&source.v) = MakeBstr(*subject);
    Variant result;
    if (FAILED(GetMember(component_.get(), L"Execute", result, &source.v, 1))) return nullptr;
    if (V_VT(&result.v) != VT_DISPATCH || V_DISPATCH(&result.v) == nullptr) return nullptr;
    IDispatch* collection = V_DISPATCH(&result.v);
    collection->AddRef();
    return std::make_shared<ComMatchList>(DispatchRef(collection));
  }

  std::optional<std::u16string> Replace(const std::u16string& subject,
                                        std::u16string_view replacement) override {
    Variant args[2];
    V_VT(&args[0].v) = VT_BSTR;
    V_BSTR(&args[0].v) = MakeBstr(subject);
    V_VT(&args[1].v) = VT_BSTR;
    V_BSTR(&args[1].v) = MakeBstr(replacement);
    VARIANT in[2] = {args[0].v, args[1].v};
    Variant result;
    if (FAILED(GetMember(component_.get(), L"Replace", result, in, 2))) return std::nullopt;
    if (V_VT(&result.v) != VT_BSTR) return std::nullopt;
    return FromBstr(V_BSTR(&result.v));
  }

 private:
  DispatchRef component_;
};

}  // namespace

std::unique_ptr<RegexEngine> CreateComponentRegexEngine() {
  // Fails where VBScript is disabled or removed (a Feature on Demand since
  // Windows 11 24H2, later gone); CreateRegexEngine then takes PCRE2.
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"VBScript.RegExp", &clsid))) return nullptr;
  IDispatch* component = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&component))) ||
      component == nullptr) {
    return nullptr;
  }
  return std::make_unique<ComRegexEngine>(DispatchRef(component));
}

RegexThreadScope::RegexThreadScope() {
  // S_FALSE (already initialised on this thread) also counts and must be balanced.
  initialised_ = SUCCEEDED(CoInitialize(nullptr));
}

RegexThreadScope::~RegexThreadScope() {
  if (initialised_) CoUninitialize();
}

}  // namespace plimsar
