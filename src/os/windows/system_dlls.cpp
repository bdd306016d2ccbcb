#include "os/windows/system_dlls.h"

namespace os::win {
namespace {

// Before main, in every program that uses the tables (they pull this file
// in): from then on a DLL loaded by name alone is looked for in System32
// only, whoever asks for it (a system DLL's own delay-loaded imports too).
[[gnu::constructor]] void restrictDllSearch() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <class Table>
struct Loaded {
  Table table;
  bool complete = false;
};

// As the generic function pointer type, which converts to any other.
using Entry = void (*)();

Entry entry(HMODULE dll, const char* name, bool* complete) {
  FARPROC f = dll ? GetProcAddress(dll, name) : nullptr;
  if (!f) *complete = false;
  return reinterpret_cast<Entry>(f);
}

}  // namespace

#define VMX_LOAD_ENTRY(name) \
  t.table.name = reinterpret_cast<decltype(t.table.name)>(entry(dll, #name, &t.complete));

const WinHttp* winHttp() {
  static const Loaded<WinHttp> loaded = [] {
    Loaded<WinHttp> t;
    t.complete = true;
    const HMODULE dll = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    VMX_WINHTTP_ENTRIES(VMX_LOAD_ENTRY)
    return t;
  }();
  return loaded.complete ? &loaded.table : nullptr;
}

const BCrypt* bcrypt() {
  static const Loaded<BCrypt> loaded = [] {
    Loaded<BCrypt> t;
    t.complete = true;
    const HMODULE dll = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    VMX_BCRYPT_ENTRIES(VMX_LOAD_ENTRY)
    return t;
  }();
  return loaded.complete ? &loaded.table : nullptr;
}

const IpHelper* ipHelper() {
  static const Loaded<IpHelper> loaded = [] {
    Loaded<IpHelper> t;
    t.complete = true;
    const HMODULE dll = LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    VMX_IPHLPAPI_ENTRIES(VMX_LOAD_ENTRY)
    return t;
  }();
  return loaded.complete ? &loaded.table : nullptr;
}

#undef VMX_LOAD_ENTRY

}  // namespace os::win
