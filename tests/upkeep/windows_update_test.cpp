// The update steps on Windows against the real loopback update server
// (started by windows_update_run.sh, which also decides whether the system
// trusts the test CA): the published checksum is read, and a self-update
// leaves the running program as ".bak", the new bytes at its path, and the
// next start deletes the ".bak". All of it in a folder named like a user's
// downloads folder, with Cyrillic letters and blanks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "os/process.h"
#include "os/windows/wide.h"
#include "upkeep/md5.h"
#include "windows_support.h"

namespace {

const char* kProbe = "upkeep_update_probe.exe";

// The server's files (a Unix folder, reached through Wine's Z: drive).
std::string serverRoot() {
  const char* root = std::getenv("VMX_TEST_HTTPS_ROOT");
  return root ? std::string("Z:") + root : std::string();
}

std::string md5Of(const std::string& bytes) {
  vmx::Md5Digest d;
  d.update(bytes.data(), bytes.size());
  return d.hex();
}

void publish(const std::string& bytes) {
  const std::string installer = serverRoot() + "/installer/vmx-uninstaller-win.exe";
  ASSERT_TRUE(vmxtest::writeFile(installer, bytes));
  ASSERT_TRUE(vmxtest::writeFile(installer + ".md5", md5Of(bytes) + "\n"));
}

// What a run printed, with the C runtime's CR LF line ends as LF.
std::string printed(const os::ProcessOutcome& out) {
  std::string s;
  for (char c : out.output) {
    if (c != '\r') s += c;
  }
  return s;
}

bool exists(const std::string& path) {
  return GetFileAttributesW(os::win::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsUpdate, TrustedServerReplacesTheRunningProgramAndTheNextStartRemovesTheBackup) {
  ASSERT_FALSE(serverRoot().empty()) << "run through windows_update_run.sh";
  vmxtest::UserFolder folder;
  const std::string exe = folder / "vmx-uninstaller-win.exe";
  const std::string old = vmxtest::readFile(vmxtest::programFolder() + kProbe);
  ASSERT_FALSE(old.empty());
  ASSERT_TRUE(vmxtest::writeFile(exe, old));
  // Still the same program, told apart by what follows its image.
  const std::string fresh = old + "-- the new build --";
  publish(fresh);

  os::ProcessOutcome out = os::runAndCollect(exe, {"update"}, "");
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(out.exitStatus, 0) << out.output;
  EXPECT_EQ(printed(out), "check rc=0 error=0 md5=" + md5Of(fresh) + "\nupdate rc=0 error=0\n");
  EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
  EXPECT_TRUE(vmxtest::readFile(exe + ".bak") == old);
  // The banner removed the workspace.
  EXPECT_FALSE(exists(folder / "velmorix_uninst_tmp"));

  out = os::runAndCollect(exe, {"start"}, "");
  EXPECT_EQ(printed(out), "started\n");
  EXPECT_FALSE(exists(exe + ".bak"));
  EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
}

// DLLs named like WinHTTP and CNG beside the program (as a browser may leave
// them in a downloads folder) are never loaded, before main or when the
// update needs the real ones; the update works as without them.
TEST(WindowsUpdate, DllsLeftBesideTheProgramAreNeverLoaded) {
  ASSERT_FALSE(serverRoot().empty()) << "run through windows_update_run.sh";
  if (std::getenv("VMX_UNDER_WINE")) {
    // Wine's own order would load its built-in DLLs whatever lies beside.
    const char* order = std::getenv("WINEDLLOVERRIDES");
    ASSERT_TRUE(order && std::string(order).find("winhttp,bcrypt=n,b") != std::string::npos)
        << "Wine must look beside the program first: run through windows_update_run.sh";
  }
  vmxtest::UserFolder folder;
  const std::string exe = folder / "vmx-uninstaller-win.exe";
  const std::string old = vmxtest::readFile(vmxtest::programFolder() + kProbe);
  ASSERT_TRUE(vmxtest::writeFile(exe, old));
  const char* planted[] = {"winhttp.dll", "bcrypt.dll"};
  for (const char* dll : planted) {
    const std::string bytes = vmxtest::readFile(vmxtest::programFolder() + "planted\\" + dll);
    ASSERT_FALSE(bytes.empty()) << dll;
    ASSERT_TRUE(vmxtest::writeFile(folder / dll, bytes));
  }
  const std::string fresh = old + "-- the new build --";
  publish(fresh);

  os::ProcessOutcome out = os::runAndCollect(exe, {"update"}, "");
  ASSERT_TRUE(out.started) << out.error;
  for (const char* dll : planted) {
    EXPECT_FALSE(exists(folder / dll + ".loaded")) << dll << " beside the program was loaded";
  }
  EXPECT_EQ(printed(out), "check rc=0 error=0 md5=" + md5Of(fresh) + "\nupdate rc=0 error=0\n");
  EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
}

// The search for DLLs is narrowed before main in every program that loads
// system DLLs through the tables (this test program too): a DLL beside the
// program is found only when asked for there.
TEST(WindowsUpdate, DllsAreLookedForInSystem32AloneFromTheStart) {
  const std::string beside = vmxtest::programFolder() + "vmx_beside_probe.dll";
  ASSERT_TRUE(vmxtest::writeFile(
      beside, vmxtest::readFile(vmxtest::programFolder() + "planted\\winhttp.dll")));
  const std::string marker = beside + ".loaded";
  DeleteFileW(os::win::widen(marker).c_str());

  EXPECT_EQ(LoadLibraryW(L"vmx_beside_probe.dll"), nullptr);
  EXPECT_FALSE(exists(marker));
  // The file itself loads: the search, not the file, kept it out.
  HMODULE asked =
      LoadLibraryExW(L"vmx_beside_probe.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  EXPECT_NE(asked, nullptr);
  EXPECT_TRUE(exists(marker));
  if (asked) FreeLibrary(asked);
  DeleteFileW(os::win::widen(beside).c_str());
  DeleteFileW(os::win::widen(marker).c_str());
}

// Run once per server that stops sending (VMX_TEST_SERVER_MODE): one that
// answers TLS and never the installer's HEAD, one that sends its body a
// byte at a time (a second apart, 20 s as the probe counts time). The
// update fails as failed requests do, well within 2 minutes as the probe
// counts time, and the program stays as it was.
TEST(WindowsUpdateStalled, AServerThatStopsSendingFailsTheUpdate) {
  ASSERT_FALSE(serverRoot().empty()) << "run through windows_update_run.sh";
  const char* mode = std::getenv("VMX_TEST_SERVER_MODE");
  ASSERT_TRUE(mode) << "run through windows_update_run.sh";
  const std::string code = std::string(mode) == "silent" ? "1002" : "1007";
  vmxtest::UserFolder folder;
  const std::string exe = folder / "vmx-uninstaller-win.exe";
  const std::string old = vmxtest::readFile(vmxtest::programFolder() + kProbe);
  ASSERT_TRUE(vmxtest::writeFile(exe, old));
  const std::string fresh = old + "-- the new build --";
  publish(fresh);

  const auto start = std::chrono::steady_clock::now();
  os::ProcessOutcome out = os::runAndCollect(exe, {"update"}, "");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(printed(out),
            "check rc=0 error=0 md5=" + md5Of(fresh) + "\nupdate rc=1 error=" + code + "\n");
  // One window of 3 s, the checksum's fetch and Wine's start.
  EXPECT_LT(took, std::chrono::seconds(120) / 10);
  EXPECT_TRUE(vmxtest::readFile(exe) == old);
  EXPECT_FALSE(exists(exe + ".bak"));
  EXPECT_FALSE(exists(folder / "velmorix_uninst_tmp/downloadedInstaller"));
}

// Run with the test CA left out of the system's trust store.
TEST(WindowsUpdateUntrusted, AServerFromAnUnknownCaIsNoAnswer) {
  ASSERT_FALSE(serverRoot().empty()) << "run through windows_update_run.sh";
  vmxtest::UserFolder folder;
  const std::string exe = folder / "vmx-uninstaller-win.exe";
  const std::string old = vmxtest::readFile(vmxtest::programFolder() + kProbe);
  ASSERT_TRUE(vmxtest::writeFile(exe, old));
  publish(old + "-- the new build --");

  os::ProcessOutcome out = os::runAndCollect(exe, {"update"}, "");
  EXPECT_EQ(printed(out), "check rc=1 error=8007 md5=\n");
  EXPECT_TRUE(vmxtest::readFile(exe) == old);
  EXPECT_FALSE(exists(exe + ".bak"));
}

}  // namespace
