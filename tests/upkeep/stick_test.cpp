// The workspace steps on a USB stick's file system, mounted for real: FAT
// keeps no Unix modes at all and refuses every change of them; exFAT
// through FUSE takes a change and ignores it, showing the modes it was
// mounted with. What counts is whether anyone else could write there where
// nobody else could already replace the program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/self_path.h"
#include "stick.h"
#include "support.h"

namespace vmx {
namespace {

using vmxtest::Stick;
using vmxtest::StickFs;

constexpr unsigned kStickUser = 1234;

// What a command line printed, and how it ended when not with status 0.
std::string output(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  if (status != 0) out += "[exit " + std::to_string(status) + "]";
  return out;
}

// The program's start path for the self-update, which replaces it; the
// test program's own again at the end.
struct StartedAs {
  explicit StartedAs(const std::string& exe) { os::recordStartPath(exe.c_str()); }
  ~StartedAs() { os::recordStartPath(""); }
};

TEST(StickTest, TheWorkspaceIsNoMoreExposedThanTheProgram) {
  // Where the program lies: on the stick, or in a folder of the user's own
  // on the disk with the stick mounted where its workspace goes.
  enum class Program { onTheStick, besideTheStick };
  struct Case {
    const char* what;
    StickFs fs;
    const char* options;
    unsigned runAs;  // 0: this process's user (root)
    Program program;
    const char* result;
  };
  const char* const kUsed = "check=0 unzip=0 error=0\n";
  const char* const kRefused = "check=1 unzip=-1 error=8010\n";
  const Case cases[] = {
      {"FAT, which refuses every mode change", StickFs::fat, "", 0, Program::onTheStick, kUsed},
      {"exFAT readable by all, written by its owner", StickFs::exfat, "umask=022", 0,
       Program::onTheStick, kUsed},
      {"exFAT mounted for the user who runs the program", StickFs::exfat,
       "uid=1234,gid=1234,umask=077", kStickUser, Program::onTheStick, kUsed},
      // exFAT's own default: every local user may write everywhere on it,
      // the program included.
      {"exFAT open to everyone", StickFs::exfat, "", 0, Program::onTheStick, kUsed},
      {"exFAT that its group may write", StickFs::exfat, "umask=002", 0, Program::onTheStick,
       kUsed},
      // As a Mac shows a FAT or exFAT stick: the caller's, mode 0777, and a
      // change of mode refused or ignored.
      {"FAT shown as everyone's", StickFs::fat, "umask=0", 0, Program::onTheStick, kUsed},
      {"exFAT shown as the user's and everyone's", StickFs::exfat, "uid=1234,gid=1234,umask=0",
       kStickUser, Program::onTheStick, kUsed},
      // Nobody else may replace a program in the user's own folder: a
      // workspace others may write is no place for what it runs.
      {"exFAT open to everyone as the workspace of a program in the user's folder", StickFs::exfat,
       "", 0, Program::besideTheStick, kRefused},
      {"FAT shown as everyone's as the workspace of a program in the user's folder", StickFs::fat,
       "umask=0", 0, Program::besideTheStick, kRefused},
  };
  std::string skipped;
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vmxtest::TempDir home;
    ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
    const bool onStick = c.program == Program::onTheStick;
    Stick stick(c.fs, c.options, onStick ? "" : home / "velmorix_uninst_tmp");
    if (!stick.unavailable().empty()) {
      std::printf("skipped, %s: %s\n", c.what, stick.unavailable().c_str());
      skipped = stick.unavailable();
      continue;
    }
    ++ran;
    const std::string folder = onStick ? stick.path() : home.path();
    const std::string exe = folder + "/vmxuninstaller";
    const std::string ws = folder + "/velmorix_uninst_tmp/";
    // The rule weighs the program's own file too.
    vmxtest::writeFile(exe, "the program", 0755);
    std::string as;
    if (c.runAs != 0) {
      const std::string id = std::to_string(c.runAs);
      as = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
    }
    EXPECT_EQ(output(as + WORKSPACE_PROBE + " unzip " + exe), c.result);
    if (c.result == kRefused) {
      // Nothing made, nothing left behind.
      EXPECT_EQ(vmxtest::listDir(ws), std::vector<std::string>{});
      EXPECT_EQ(vmxtest::listDir(folder),
                (std::vector<std::string>{"velmorix_uninst_tmp", "vmxuninstaller"}));
      continue;
    }
    EXPECT_EQ(vmxtest::listDir(ws), (std::vector<std::string>{"aapt", "adb", "testkey.k5"}));
    EXPECT_EQ(vmxtest::readFile(ws + "testkey.k5").size(), 1024u);
    EXPECT_TRUE(vmxtest::readFile(ws + "adb") == vmxtest::readFile(FAKE_ADB));
    // The tools run from there.
    EXPECT_EQ(output("'" + ws + "adb' version").find("[exit"), std::string::npos);

    // A self-update's new build over the program on the stick.
    {
      StartedAs started(exe);
      vmxtest::writeFile(exe, "old build", 0755);
      const std::string fresh = vmxtest::randomBytes(200 * 1024, 3);
      EXPECT_TRUE(os::replaceFileContents(exe, fresh));
      EXPECT_TRUE(vmxtest::readFile(exe) == fresh);
    }
    EXPECT_EQ(vmxtest::listDir(stick.path()),
              (std::vector<std::string>{"velmorix_uninst_tmp", "vmxuninstaller"}));

    EXPECT_TRUE(os::removeDirectoryTree(ws));
    EXPECT_EQ(vmxtest::listDir(stick.path()), std::vector<std::string>{"vmxuninstaller"});
  }
  if (ran == 0) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace vmx
