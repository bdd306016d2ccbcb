// Processes on Windows: the argument line survives the child's own
// splitting, stdout and stderr arrive through one pipe, stdin is empty, and
// a path with Cyrillic letters and blanks runs.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "os/executable_file.h"
#include "os/files.h"
#include "os/process.h"
#include "os/tree_removal.h"
#include "os/windows/system_dlls.h"
#include "os/windows/wide.h"
#include "windows_support.h"

namespace {

const std::string kEcho = "windows_args_echo.exe";

std::string expectedOutput(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += "[" + a + "]\n";
  return out + "stdin:empty\nto stderr\n";
}

TEST(WindowsProcess, ArgumentsArriveExactlyAsGiven) {
  const std::string echo = vmxtest::programFolder() + kEcho;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"plain", {"version", "-L", "tcp:localhost:51038"}},
      {"blanks and tabs", {"two words", "tab\there", " leading", "trailing "}},
      {"empty arguments", {"", "between", ""}},
      {"quotes", {"say \"hi\"", "\"", "\"\"", "ends with quote\""}},
      {"backslashes", {"C:\\dir\\", "\\\\server\\share\\", "a\\\\b", "a\\\"b", "x \\\\", "\\"}},
      {"backslashes before a closing quote", {"dir with blank\\", "two\\\\ \\\\"}},
      {"Cyrillic", {"Пётр Иванов", "Загрузки\\adb.exe", "ё"}},
      {"shell characters stay literal", {"a&b", "|", "%PATH%", "^", "<x>", "!x!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    os::ProcessOutcome out = os::runAndCollect(echo, c.args, "");
    ASSERT_TRUE(out.started) << out.error;
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_EQ(out.output, expectedOutput(c.args));
  }
}

TEST(WindowsProcess, ExitCodeAndOutputFromAFolderWithCyrillicAndBlanks) {
  vmxtest::UserFolder folder;
  const std::string copy = folder / "adb tools.exe";
  ASSERT_TRUE(CopyFileW(os::win::widen(vmxtest::programFolder() + kEcho).c_str(),
                        os::win::widen(copy).c_str(), FALSE));
  std::string why;
  EXPECT_TRUE(os::isExecutableFile(copy, &why)) << why;

  os::ProcessOutcome out = os::runAndCollect(copy, {"--self-path", "exit=3"}, folder.path());
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitStatus, 3);
  EXPECT_EQ(out.output, "self:" + copy + "\n[--self-path]\n[exit=3]\nstdin:empty\nto stderr\n");

  // Large exit codes come back whole.
  out = os::runAndCollect(copy, {"exit=259"}, "");
  EXPECT_EQ(out.exitStatus, 259);

  // The tools' folder is the child's current folder, which the DLL search
  // includes: never the folder this process was started from.
  std::string dir = folder.path();
  if (dir.back() == '\\') dir.pop_back();
  out = os::runAndCollect(copy, {"--cwd"}, dir);
  EXPECT_EQ(out.output, "cwd:" + dir + "\n[--cwd]\nstdin:empty\nto stderr\n");
}

// This program looks for DLLs in System32 alone (it loads CNG through the
// table); a tool it starts still finds the DLL it carries beside itself.
TEST(WindowsProcess, AToolStillFindsItsOwnDllBesideIt) {
  ASSERT_NE(os::win::bcrypt(), nullptr);
  vmxtest::UserFolder folder;
  for (const char* file : {"windows_tool_with_dll.exe", "windows_tool_dll.dll"}) {
    ASSERT_TRUE(CopyFileW(os::win::widen(vmxtest::programFolder() + "tool\\" + file).c_str(),
                          os::win::widen(folder / file).c_str(), FALSE))
        << file;
  }
  os::ProcessOutcome out = os::runAndCollect(folder / "windows_tool_with_dll.exe", {}, "");
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(out.output, "the DLL beside answers 42\r\n");
}

// The child leaves a process behind that holds the output pipe open, as
// adb's start-server may: collecting ends with the child, not with it.
TEST(WindowsProcess, AProcessLeftBehindDoesNotHoldTheCollectorUp) {
  const std::string echo = vmxtest::programFolder() + kEcho;
  auto started = std::chrono::steady_clock::now();
  os::ProcessOutcome out = os::runAndCollect(echo, {"--leave-holder", "exit=7"}, "");
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(out.exitStatus, 7);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(out.output.find("[--leave-holder]\n[exit=7]\nstdin:empty\nto stderr\n"),
            std::string::npos)
      << out.output;

  size_t at = out.output.find("holder:");
  ASSERT_NE(at, std::string::npos) << out.output;
  DWORD pid = std::stoul(out.output.substr(at + 7));
  HANDLE holder = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(WaitForSingleObject(holder, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still there
  TerminateProcess(holder, 0);
  WaitForSingleObject(holder, 5000);
  CloseHandle(holder);
}

// The program to be replaced, a copy of the helper, and its download: still
// a program, told apart by what follows its image.
struct ProgramAndDownload {
  vmxtest::UserFolder folder;
  const std::string exe = folder / "vmx-uninstaller-win.exe";
  const std::string downloaded = folder / "downloaded";
  const std::string old = vmxtest::readFile(vmxtest::programFolder() + kEcho);
  const std::string fresh = old + "-- the new build --";
  const bool written = vmxtest::writeFile(exe, old) && vmxtest::writeFile(downloaded, fresh);
};

// A self-update as the program makes it: the running program ends as
// ".bak", the new bytes at its path, and the next start deletes the ".bak".
TEST(WindowsProcess, ARunningProgramIsReplacedAndItsBackupGoesAtTheNextStart) {
  const ProgramAndDownload p;
  ASSERT_TRUE(p.written);
  const std::string& exe = p.exe;
  const std::string& old = p.old;
  const std::string& fresh = p.fresh;

  os::ProcessOutcome out = os::runAndCollect(exe, {"--replace-self", p.downloaded}, "");
  EXPECT_EQ(out.output, "replaced\n");
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
  EXPECT_TRUE(vmxtest::readFile(exe + ".bak") == old);

  out = os::runAndCollect(exe, {"--remove-replaced"}, "");
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(GetFileAttributesW(os::win::widen(exe + ".bak").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
}

// An antivirus opens the new program as soon as it is written, or the old
// one as it is renamed, and holds it for a moment without delete sharing:
// the update waits for it, and one held for longer leaves the running
// program at its name, untouched.
TEST(WindowsProcess, AProgramHeldByAScannerIsWaitedForOrTheOldOneStays) {
  struct Case {
    const char* what;
    const char* held;  // "new", or "bak": the ".bak" of an earlier update
    int heldMs;
    bool replaced;
  };
  const Case cases[] = {
      {"the new program held for a second", "new", 1000, true},
      {"the new program held past the wait", "new", 7000, false},
      {"an earlier update's .bak held for a second", "bak", 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramAndDownload p;
    ASSERT_TRUE(p.written);
    const std::string& exe = p.exe;
    if (std::string(c.held) == "bak") {
      ASSERT_TRUE(vmxtest::writeFile(exe + ".bak", "an earlier program"));
    }

    const auto t0 = std::chrono::steady_clock::now();
    os::ProcessOutcome out = os::runAndCollect(
        exe, {"--replace-self-held", p.downloaded, std::to_string(c.heldMs), c.held}, "");
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(out.output, c.replaced ? "replaced\n" : "not replaced\n");
    EXPECT_EQ(out.exitStatus, c.replaced ? 0 : 1);
    EXPECT_LT(took, std::chrono::milliseconds(c.heldMs) + std::chrono::seconds(5));
    if (c.replaced) {
      EXPECT_TRUE(vmxtest::readFile(exe) == p.fresh);
      EXPECT_TRUE(vmxtest::readFile(exe + ".bak") == p.old);
    } else {
      EXPECT_TRUE(vmxtest::readFile(exe) == p.old);
      EXPECT_FALSE(os::pathExists(exe + ".bak"));
    }
    // Nothing else is left beside the program; only a new file that is
    // still held when the update gives up may stay.
    std::set<std::string> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(os::win::widen(p.folder / "*").c_str(), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
      const std::string name = os::win::narrow(entry.cFileName);
      if (name == "." || name == ".." || (!c.replaced && name.find(".exe.new-") != name.npos))
        continue;
      names.insert(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::set<std::string> expected = {"downloaded", "vmx-uninstaller-win.exe"};
    if (c.replaced) expected.insert("vmx-uninstaller-win.exe.bak");
    EXPECT_EQ(names, expected);
  }
}

// A server that was asked to exit still holds its program file for a while,
// and Windows deletes no file of a running program: the workspace goes once
// the server is gone, and removal gives up within its limit when it never is.
TEST(WindowsProcess, AWorkspaceHeldByARunningProgramGoesOnceItHasExited) {
  struct Case {
    const char* what;
    int runsMs;
    bool removed;
  };
  const Case cases[] = {
      {"the server exits a second later", 1000, true},
      {"the server outlives the limit", 30000, false},
  };
  const auto limit = std::chrono::seconds(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vmxtest::UserFolder folder;
    const std::string ws = folder / "velmorix_uninst_tmp";
    ASSERT_TRUE(os::makeDirectory(ws, 0700));
    const std::string server = ws + "\\adb.exe";
    ASSERT_TRUE(CopyFileW(os::win::widen(vmxtest::programFolder() + kEcho).c_str(),
                          os::win::widen(server).c_str(), FALSE));
    ASSERT_TRUE(vmxtest::writeFile(ws + "\\testkey.k5", "key"));

    // Started with its stdout on a pipe, so that it is known to run before
    // the removal begins.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    std::wstring line =
        L"\"" + os::win::widen(server) + L"\" --sleep-ms " + std::to_wstring(c.runsMs);
    PROCESS_INFORMATION pi{};
    BOOL ran = CreateProcessW(os::win::widen(server).c_str(), line.data(), nullptr, nullptr, TRUE,
                              0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    ASSERT_TRUE(ran);
    CloseHandle(pi.hThread);
    char said[7] = {};
    DWORD got = 0;
    ReadFile(readEnd, said, sizeof said, &got, nullptr);
    CloseHandle(readEnd);
    EXPECT_EQ(std::string(said, got), "asleep\n");

    // One try, as right after the closing wait: the running program stays.
    EXPECT_FALSE(os::removeDirectoryTree(ws + "/"));
    EXPECT_TRUE(os::pathExists(server));

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(os::removeDirectoryTreeWithin(ws + "/", limit), c.removed);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(!os::pathExists(ws), c.removed);
    EXPECT_LT(took, limit + std::chrono::seconds(1));
    if (!c.removed) {
      EXPECT_GE(took, limit);
    }

    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
  }
}

TEST(WindowsProcess, WhatCannotRunSaysWhy) {
  vmxtest::UserFolder folder;
  std::string why;
  EXPECT_FALSE(os::isExecutableFile(folder / "missing.exe", &why));
  EXPECT_NE(why.find("missing.exe"), std::string::npos);
  EXPECT_FALSE(os::isExecutableFile(folder.path(), &why));

  os::ProcessOutcome out = os::runAndCollect(folder / "missing.exe", {"x"}, "");
  EXPECT_FALSE(out.started);
  EXPECT_FALSE(out.error.empty());

  // A text file is no program, whatever its name.
  ASSERT_TRUE(vmxtest::writeFile(folder / "fake.exe", "echo not a program"));
  out = os::runAndCollect(folder / "fake.exe", {}, "");
  EXPECT_FALSE(out.started);
}

}  // namespace
