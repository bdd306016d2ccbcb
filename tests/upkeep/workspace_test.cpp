#include "upkeep/workspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "os/self_path.h"
#include "shared/globals.h"
#include "support.h"

namespace vmx {
namespace {

using vmxtest::TempDir;

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRunState();
    exe = dir / "vmxuninstaller";
    workspace = dir / "velmorix_uninst_tmp/";
    os::recordStartPath(exe.c_str());
  }
  void TearDown() override { os::recordStartPath(""); }

  TempDir dir;
  std::string exe;
  std::string workspace;
};

TEST_F(WorkspaceTest, CreatesTheWorkspaceAndKeepsTheTestFile) {
  ASSERT_EQ(CheckWritePermission(), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_EQ(tmpDirPath, workspace);
  EXPECT_EQ(vmxtest::fileMode(workspace), 0700u);
  const std::string key = vmxtest::readFile(workspace + "testkey.k5");
  EXPECT_EQ(key.size(), 1024u);
  // Random, not a constant fill.
  EXPECT_NE(key.find_first_not_of(key[0]), std::string::npos);
}

TEST_F(WorkspaceTest, ReusesAnEarlierWorkspaceAndReplacesTheTestFile) {
  ASSERT_EQ(mkdir(workspace.c_str(), 0755), 0);
  vmxtest::writeFile(workspace + "testkey.k5", "stale", 0444);
  vmxtest::writeFile(workspace + "adb", "old tool");

  ASSERT_EQ(CheckWritePermission(), 0);
  EXPECT_EQ(tmpDirPath, workspace);
  EXPECT_EQ(vmxtest::readFile(workspace + "testkey.k5").size(), 1024u);
  EXPECT_EQ(vmxtest::readFile(workspace + "adb"), "old tool");

  const std::string first = vmxtest::readFile(workspace + "testkey.k5");
  ASSERT_EQ(CheckWritePermission(), 0);
  EXPECT_NE(vmxtest::readFile(workspace + "testkey.k5"), first);
}

// Root may write anywhere, so these use paths on which the step fails for
// every user.
TEST(WorkspaceFailureTest, FailuresNameTheStep) {
  struct Case {
    const char* what;
    // Makes the obstacle under `d` and returns the start path.
    std::function<std::string(const std::string& d)> arrange;
    int64_t code;
  };
  const Case cases[] = {
      {"no start path", [](const std::string&) { return std::string(); }, 8009},
      {"the executable's folder is a regular file",
       [](const std::string& d) {
         vmxtest::writeFile(d + "/file", "x");
         return d + "/file/vmxuninstaller";
       },
       8010},
      {"the workspace name is taken by a file",
       [](const std::string& d) {
         vmxtest::writeFile(d + "/velmorix_uninst_tmp", "x");
         return d + "/vmxuninstaller";
       },
       8010},
      {"the test file is a folder with content",
       [](const std::string& d) {
         mkdir((d + "/velmorix_uninst_tmp").c_str(), 0700);
         mkdir((d + "/velmorix_uninst_tmp/testkey.k5").c_str(), 0700);
         vmxtest::writeFile(d + "/velmorix_uninst_tmp/testkey.k5/keep", "x");
         return d + "/vmxuninstaller";
       },
       8011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetRunState();
    TempDir d;
    os::recordStartPath(c.arrange(d.path()).c_str());
    EXPECT_EQ(CheckWritePermission(), 1);
    EXPECT_EQ(gError, c.code);
    EXPECT_EQ(tmpDirPath, "");
  }
  os::recordStartPath("");
}

// A folder that the user may not write: run as an unprivileged user, since
// root ignores permission bits.
TEST(WorkspaceFailureTest, ReadOnlyFolderAsUnprivilegedUser) {
  TempDir d;
  ASSERT_EQ(chmod(d.path().c_str(), 0755), 0);
  const std::string parent = d / "readonly";
  ASSERT_EQ(mkdir(parent.c_str(), 0555), 0);
  chmod(parent.c_str(), 0555);  // whatever the umask
  os::recordStartPath((parent + "/vmxuninstaller").c_str());
  resetRunState();

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    int rc = CheckWritePermission();
    _exit(rc == 1 && gError == 8010 && tmpDirPath.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(vmxtest::fileMode(parent + "/velmorix_uninst_tmp"));
  os::recordStartPath("");
}

// ---- Two users: the one who runs the program and another local user who
// may write in the folder that holds it. Both are real user ids, switched to
// with setpriv; the workspace steps run in a probe program as the victim.

constexpr unsigned kVictim = 1234;
constexpr unsigned kOther = 1235;
const std::string kProfile = "victim profile\n";

std::string asUser(unsigned uid) {
  const std::string id = std::to_string(uid);
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

// What a command started with popen printed, and how it ended when not
// with status 0.
std::string finish(FILE* p) {
  if (!p) return "popen failed";
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  if (status != 0) out += "[exit " + std::to_string(status) + "]";
  return out;
}

// Runs a shell command line as `uid`.
std::string runAs(unsigned uid, const std::string& script) {
  return finish(popen((asUser(uid) + "sh -c '" + script + "' 2>&1").c_str(), "r"));
}

struct Entry {
  bool exists = false;
  bool link = false;
  unsigned uid = 0;
  unsigned mode = 0;
};

Entry entryAt(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  return {true, S_ISLNK(st.st_mode), st.st_uid, st.st_mode & 07777u};
}

// The folders of one case: the victim's home with its profile, and the
// folder that holds the program, where the workspace goes.
struct Stage {
  // Afresh for each case.
  bool reset() {
    std::error_code ec;
    std::filesystem::remove_all(victimHome, ec);
    std::filesystem::remove_all(shared, ec);
    return chmod(base.path().c_str(), 0755) == 0 && mkdir(victimHome.c_str(), 0755) == 0 &&
           (vmxtest::writeFile(profile, kProfile), true) &&
           chown(victimHome.c_str(), kVictim, kVictim) == 0 &&
           chown(profile.c_str(), kVictim, kVictim) == 0 && mkdir(shared.c_str(), 0700) == 0;
  }

  vmxtest::TempDir base;
  const std::string victimHome = base / "victim";
  const std::string profile = victimHome + "/.profile";
  const std::string shared = base / "shared";
  const std::string exe = shared + "/vmxuninstaller";
  const std::string ws = shared + "/velmorix_uninst_tmp";
};

// The probe as the victim, started now; its output once it has ended.
FILE* startProbe(const std::string& args) {
  return popen((asUser(kVictim) + WORKSPACE_PROBE + " " + args + " 2>&1").c_str(), "r");
}

class TwoUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users through setpriv";
  }
};

TEST_F(TwoUsersTest, PlantedWorkspacesAndLinksAreNeverUsed) {
  struct Case {
    const char* what;
    unsigned sharedMode;  // of the folder that holds the program
    std::string victimBefore;
    std::string other;
    bool otherDuringRun;  // after the workspace test, before the banner
    std::string probe;
    std::string result;
    std::function<void()> check;
  };
  Stage stage;
  const std::string &victimHome = stage.victimHome, &profile = stage.profile,
                    &shared = stage.shared, &exe = stage.exe, &ws = stage.ws;
  const std::string dangling = shared + "/chosen";
  const Case cases[] = {
      {"a link to the victim's home at the workspace path", 01777, "",
       "ln -s " + victimHome + " " + ws, false, "check", "check=1 error=8010\n",
       [&] { EXPECT_TRUE(entryAt(ws).link); }},
      {"another user's workspace folder with a tool in it", 01777, "",
       "mkdir -m 777 " + ws + " && printf planted > " + ws + "/adb && chmod 777 " + ws + "/adb",
       false, "unzip", "check=1 unzip=-1 error=8010\n",
       [&] {
         EXPECT_EQ(entryAt(ws + "/adb").uid, kOther);
         EXPECT_EQ(vmxtest::readFile(ws + "/adb"), "planted");
       }},
      {"the victim's own workspace left open: the other user's entries in it", 01777,
       "umask 0 && mkdir -m 777 " + ws,
       "ln -s " + profile + " " + ws + "/aapt && ln -s " + dangling + " " + ws +
           "/testkey.k5 && printf planted > " + ws + "/adb && chmod 777 " + ws +
           "/adb && printf lib > " + ws + "/libusb-1.0.so.0",
       false, "unzip", "check=0 unzip=0 error=0\n",
       [&] {
         EXPECT_FALSE(entryAt(dangling).exists);
         EXPECT_EQ(entryAt(ws).mode, 0700u);
         EXPECT_EQ(vmxtest::listDir(ws), (std::vector<std::string>{"aapt", "adb", "testkey.k5"}));
         for (const char* name : {"aapt", "adb"}) {
           const Entry e = entryAt(ws + "/" + name);
           EXPECT_FALSE(e.link) << name;
           EXPECT_EQ(e.uid, kVictim) << name;
           EXPECT_EQ(e.mode, 0700u) << name;
         }
         EXPECT_TRUE(vmxtest::readFile(ws + "/adb") == vmxtest::readFile(FAKE_ADB));
       }},
      {"links at member names, dangling or not", 01777,
       "mkdir -m 700 " + ws + " && ln -s " + profile + " " + ws + "/aapt && ln -s " + victimHome +
           "/made " + ws + "/testkey.k5",
       "", false, "unzip", "check=0 unzip=0 error=0\n",
       [&] {
         EXPECT_FALSE(entryAt(victimHome + "/made").exists);
         EXPECT_FALSE(entryAt(ws + "/aapt").link);
         EXPECT_FALSE(entryAt(ws + "/testkey.k5").link);
         EXPECT_EQ(vmxtest::readFile(ws + "/aapt"), vmxtest::readFile(PROBE_NOTES_FILE));
       }},
      // A folder without the sticky bit lets the other user move the
      // victim's workspace aside and put a link in its place.
      {"the workspace swapped for a link to the victim's home before the closing banner", 0777, "",
       "mv " + ws + " " + shared + "/moved && ln -s " + victimHome + " " + ws + " && touch " +
           shared + "/go",
       true, "banner", "check=0 error=0\n", [&] { EXPECT_TRUE(entryAt(ws).link); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(stage.reset());
    ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
    ASSERT_EQ(runAs(kVictim, c.victimBefore), "");
    if (!c.otherDuringRun) {
      ASSERT_EQ(runAs(kOther, c.other), "");
    }

    FILE* probe = startProbe(c.probe + " " + exe + " " + shared + "/go");
    ASSERT_NE(probe, nullptr);
    if (c.otherDuringRun) {
      for (int i = 0; i < 500 && !entryAt(ws + "/testkey.k5").exists; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(runAs(kOther, c.other), "");
    }
    EXPECT_EQ(finish(probe), c.result);

    EXPECT_EQ(vmxtest::listDir(victimHome), std::vector<std::string>{".profile"});
    EXPECT_EQ(vmxtest::readFile(profile), kProfile);
    c.check();
  }
}

}  // namespace
}  // namespace vmx
