// The workspace path for an executable path, in the host's own form.
#include <gtest/gtest.h>

#include <filesystem>

#include "upkeep/workspace.h"

namespace vmx {
namespace {

const bool kBackslashHost = std::filesystem::path::preferred_separator == L'\\';

TEST(WorkspacePathTest, BesideTheExecutableCleaned) {
  if (kBackslashHost) {
    EXPECT_EQ(workspacePathFor("C:\\a\\b\\prog.exe"), "C:\\a\\b\\velmorix_uninst_tmp/");
    EXPECT_EQ(workspacePathFor("C:/a/./b/../prog.exe"), "C:\\a\\velmorix_uninst_tmp/");
    EXPECT_EQ(workspacePathFor("C:\\prog.exe"), "C:\\velmorix_uninst_tmp/");
  } else {
    EXPECT_EQ(workspacePathFor("/a/b/prog"), "/a/b/velmorix_uninst_tmp/");
    EXPECT_EQ(workspacePathFor("/a/./b/../prog"), "/a/velmorix_uninst_tmp/");
    EXPECT_EQ(workspacePathFor("/prog"), "/velmorix_uninst_tmp/");
  }
}

// A user's downloads folder: Cyrillic letters and a blank come back as the
// same UTF-8 bytes (on Windows a plain string conversion would go through
// the system's code page and change them).
TEST(WorkspacePathTest, CyrillicAndBlanksSurvive) {
  const std::string dir =
      kBackslashHost ? "C:\\Users\\Пётр Иванов\\Загрузки\\" : "/home/Пётр Иванов/Загрузки/";
  EXPECT_EQ(workspacePathFor(dir + "vmx-uninstaller-win.exe"), dir + "velmorix_uninst_tmp/");
}

}  // namespace
}  // namespace vmx
