// A program built with another tool archive unpacks that archive's members.
#include <gtest/gtest.h>

#include "os/process.h"
#include "shared/globals.h"
#include "support.h"
#include "upkeep/unzip_bundle.h"

namespace vmx {
namespace {

TEST(ArchiveSwapTest, TheLinkedArchiveIsTheOneUnpacked) {
  vmxtest::TempDir dir;
  HostOS = "Linux x64";
  tmpDirPath = dir.path() + "/";
  ASSERT_EQ(unzipBundle(), 0);
  EXPECT_EQ(vmxtest::listDir(dir.path()), (std::vector<std::string>{"adb", "notes.txt"}));
  EXPECT_EQ(vmxtest::readFile(tmpDirPath + "notes.txt"), vmxtest::readFile(UPKEEP_NOTES_FILE));
  os::ProcessOutcome out = os::runAndCollect(tmpDirPath + "adb", {}, tmpDirPath);
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(out.output, "fake adb\n");
}

}  // namespace
}  // namespace vmx
