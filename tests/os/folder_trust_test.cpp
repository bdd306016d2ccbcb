// The decision over a folder already at the workspace path, with the values
// Windows reports: the same table runs on every host.
#include "os/folder_trust.h"

#include <gtest/gtest.h>

namespace os {
namespace {

// Volume flags as GetVolumeInformation reports them: NTFS keeps ACLs, a
// stick's FAT32 or exFAT only preserves case and Unicode names.
constexpr uint32_t kNtfs = 0x03E706FF;
constexpr uint32_t kFat = 0x00000006;
constexpr uint32_t kExfat = 0x00000006;

const std::string kUser = "S-1-5-21-1004336348-1177238915-682003330-1001";
const std::string kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1002";
const std::string kAdministrators = "S-1-5-32-544";
const std::string kUsers = "S-1-5-32-545";
const std::string kBackupOperators = "S-1-5-32-551";

// SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT without SE_GROUP_ENABLED.
constexpr uint32_t kDisabled = 0x00000003;
constexpr uint32_t kEnabled = 0x00000007;
constexpr uint32_t kDenyOnly = 0x00000010;

// An administrator's token as a normal run has it (Administrators for deny
// only) and as a run "as administrator" has it (enabled, and the default
// owner of what it makes).
Account tokenWithAdministrators(uint32_t attributes) {
  return {kUser, {{"S-1-1-0", kEnabled}, {kAdministrators, attributes}, {kUsers, kEnabled}}};
}

TEST(FolderTrust, ByOwnerTokenAndVolume) {
  struct Case {
    const char* what;
    FolderFacts folder;
    Account me;
    FolderTrust expected;
  };
  const Account plain = {kUser, {{"S-1-1-0", kEnabled}, {kUsers, kEnabled}}};
  const Case cases[] = {
      {"the user's own folder", {kNtfs, true, false, kUser}, plain, FolderTrust::own},
      {"left by an elevated run, now a normal run",
       {kNtfs, true, false, kAdministrators},
       tokenWithAdministrators(kDenyOnly),
       FolderTrust::own},
      {"left by an elevated run, elevated again",
       {kNtfs, true, false, kAdministrators},
       tokenWithAdministrators(kEnabled),
       FolderTrust::own},
      {"a group the token holds but has disabled",
       {kNtfs, true, false, kAdministrators},
       tokenWithAdministrators(kDisabled),
       FolderTrust::foreignOwner},
      {"Administrators, for a user who is none",
       {kNtfs, true, false, kAdministrators},
       plain,
       FolderTrust::foreignOwner},
      {"another user's folder", {kNtfs, true, false, kOtherUser}, plain, FolderTrust::foreignOwner},
      {"a group the user is not in",
       {kNtfs, true, false, kBackupOperators},
       tokenWithAdministrators(kDenyOnly),
       FolderTrust::foreignOwner},
      {"no owner on record on NTFS",
       {kNtfs, true, false, std::nullopt},
       plain,
       FolderTrust::unknownOwner},
      {"an empty owner on NTFS", {kNtfs, true, false, ""}, {"", {}}, FolderTrust::unknownOwner},
      {"a junction the user made", {kNtfs, true, true, kUser}, plain, FolderTrust::notAFolder},
      {"a file", {kNtfs, false, false, kUser}, plain, FolderTrust::notAFolder},
      {"a folder on a FAT stick", {kFat, true, false, std::nullopt}, plain, FolderTrust::noAcls},
      {"a folder on an exFAT stick, whatever owner is shown",
       {kExfat, true, false, kOtherUser},
       plain,
       FolderTrust::noAcls},
      {"a file on a FAT stick", {kFat, false, false, std::nullopt}, plain, FolderTrust::notAFolder},
      {"a reparse point on a volume without ACLs",
       {kFat, true, true, std::nullopt},
       plain,
       FolderTrust::notAFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judgeFolder(c.folder, c.me), c.expected);
  }
}

}  // namespace
}  // namespace os
