#include "upkeep/host_os.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "os/self_path.h"
#include "shared/globals.h"
#include "shared/host.h"

namespace vmx {
namespace {

class HostOsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
};

TEST_F(HostOsTest, BuildOnLinuxX64IsLabelledLinuxX64) {
  ASSERT_STREQ(buildOsName(), "linux");
  ASSERT_STREQ(buildArchName(), "amd64");
  EXPECT_EQ(getCurrentHostOS(), 0);
  EXPECT_EQ(HostOS, "Linux x64");
  EXPECT_EQ(gError, 0);
}

// Each build takes its label from this table by the pair it was made for;
// a Mac build's pair never runs here.
TEST_F(HostOsTest, LabelForEachBuildPair) {
  struct Case {
    const char* os;
    const char* arch;
    const char* label;
  };
  const Case cases[] = {
      {"darwin", "arm64", "MacOS ARM"},
      {"darwin", "amd64", "MacOS x86"},
      {"windows", "amd64", "Windows x64"},
      {"linux", "amd64", "Linux x64"},
      {"windows", "arm64", ""},
      {"linux", "arm64", ""},
      {"darwin", "386", ""},
      {"freebsd", "amd64", ""},
      {"Darwin", "arm64", ""},
      {"darwin", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.os) + ":" + c.arch);
    EXPECT_EQ(hostLabelFor(c.os, c.arch), c.label);
  }
}

TEST_F(HostOsTest, InstallerAddressForEachLabel) {
  const std::string folder = installerFolderURL();
  EXPECT_EQ(folder.rfind("https://", 0), 0u);
  EXPECT_EQ(folder.substr(folder.size() - 11), "/installer/");

  struct Case {
    const char* label;
    const char* file;
  };
  const Case cases[] = {
      {"MacOS ARM", "vmx-uninstaller-mac"},
      {"MacOS x86", "vmx-uninstaller-mac-intel"},
      {"Windows x64", "vmx-uninstaller-win.exe"},
      {"Linux x64", "vmx-uninstaller-linux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HostOS = c.label;
    gError = 0;
    auto [url, rc] = getInstallerURL();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(url, folder + c.file);
    EXPECT_EQ(gError, 0);
  }
}

TEST_F(HostOsTest, UnknownOrEmptyLabelHasNoInstaller) {
  for (const char* label : {"", "macos arm", "Linux x86"}) {
    SCOPED_TRACE(label);
    HostOS = label;
    gError = 0;
    auto [url, rc] = getInstallerURL();
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(url, "");
    EXPECT_EQ(gError, 8005);
  }
}

TEST(SelfPathTest, StartPathIsResolvedAgainstTheStartDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  char image[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", image, sizeof image - 1), 0);

  struct Case {
    const char* start;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/opt/vmx/vmxuninstaller", "/opt/vmx/vmxuninstaller"},
      {"./vmxuninstaller", dir + "vmxuninstaller"},
      {"bin/vmxuninstaller", dir + "bin/vmxuninstaller"},
      {"../up/vmxuninstaller", dir + "../up/vmxuninstaller"},
      // Started through PATH: only the system knows where the file is.
      {"vmxuninstaller", std::string(image)},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    os::recordStartPath(c.start);
    EXPECT_EQ(os::selfExecutablePath(), c.expected);
  }
}

}  // namespace
}  // namespace vmx
