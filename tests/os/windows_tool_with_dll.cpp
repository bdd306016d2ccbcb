// A tool that imports the DLL beside it, as adb.exe imports AdbWinApi.dll.
#include <cstdio>

extern "C" __declspec(dllimport) int toolDllAnswer();

int main() {
  std::printf("the DLL beside answers %d\n", toolDllAnswer());
  return 0;
}
