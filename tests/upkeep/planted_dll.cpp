// Stands for a DLL that someone left beside the program under the name of a
// system DLL: loaded, it leaves "<its own path>.loaded" behind, and every
// entry it exports (by the system DLL's names, see the .def files) does
// nothing and answers 0.
#include <windows.h>

#include <cwchar>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 16];
  const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  std::wcscpy(path + n, L".loaded");
  HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  return TRUE;
}

extern "C" __declspec(dllexport) LONG_PTR plantedRefusal() {
  SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}
