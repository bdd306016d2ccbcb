// What the whole runs know of the program they drive. Built with
// VMX_WINDOWS_RUNS, they drive the Windows program (carsim.exe as its
// adb.exe) under Wine: its path comes from VMX_WINDOWS_PROGRAM, Wine from the
// environment (WINEPREFIX, whose wineserver must run in the test's network
// namespace; see windows_runs.sh). Built with VMX_SELF_DRAWN_RUNS, they drive
// the Linux program built with the terminal back end that draws the screen
// itself (the macOS programs' one).
#pragma once

namespace vmx::runs {

constexpr const char* kStoreApp = "com.velmorix.marketry";
// Every scenario here signs the store's packages so.
constexpr const char* kStoreSignature = "a1b2c3d4";
constexpr const char* kExitPrompt = "Нажмите ENTER для выхода";
#ifdef VMX_WINDOWS_RUNS
constexpr bool kWindows = true;
constexpr const char* kInstaller = "vmx-uninstaller-win.exe";
constexpr const char* kHostLabel = "Windows x64";
constexpr const char* kOtherHostLabel = "Linux x64";
constexpr const char* kProgramName = "vmxuninstaller.exe";
// carsim.exe is a Windows program too: it opens these paths through Wine.
constexpr const char* kCarPathPrefix = "Z:";
#else
constexpr bool kWindows = false;
constexpr const char* kInstaller = "vmx-uninstaller-linux";
constexpr const char* kHostLabel = "Linux x64";
constexpr const char* kOtherHostLabel = "Windows x64";
constexpr const char* kProgramName = "vmxuninstaller";
constexpr const char* kCarPathPrefix = "";
#endif
#ifdef VMX_SELF_DRAWN_RUNS
constexpr bool kSelfDrawn = true;
#else
constexpr bool kSelfDrawn = false;
#endif
constexpr int kAdbPort = 51038;
// The standard ADB port, where the program stops another's server.
constexpr int kStandardAdbPort = 5037;
// The drive letter a stick gets under Wine.
constexpr const char* kStickDrive = "F:\\";
constexpr const char* kStickDriveLink = "f:";

}  // namespace vmx::runs
