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

#define VMX_SYSTEM_DLL(Table, function, file, ENTRIES)                                 \
  const Table* function() {                                                            \
    static const Loaded<Table> loaded = [] {                                           \
      Loaded<Table> t;                                                                 \
      t.complete = true;                                                               \
      const HMODULE dll = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); \
      ENTRIES(VMX_LOAD_ENTRY)                                                          \
      return t;                                                                        \
    }();                                                                               \
    return loaded.complete ? &loaded.table : nullptr;                                  \
  }

VMX_SYSTEM_DLL(WinHttp, winHttp, L"winhttp.dll", VMX_WINHTTP_ENTRIES)
VMX_SYSTEM_DLL(BCrypt, bcrypt, L"bcrypt.dll", VMX_BCRYPT_ENTRIES)
VMX_SYSTEM_DLL(IpHelper, ipHelper, L"iphlpapi.dll", VMX_IPHLPAPI_ENTRIES)

#undef VMX_SYSTEM_DLL
#undef VMX_LOAD_ENTRY

}  // namespace os::win
