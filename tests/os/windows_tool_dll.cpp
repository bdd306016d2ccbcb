// A DLL that a tool carries beside itself, as adb.exe carries AdbWinApi.dll.
#include <windows.h>

extern "C" __declspec(dllexport) int toolDllAnswer() {
  return 42;
}
