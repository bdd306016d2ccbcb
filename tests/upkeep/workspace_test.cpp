#include "upkeep/workspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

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
       8012},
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

}  // namespace
}  // namespace vmx
