// The decisions over the workspace and the files made in it, with the
// values each system reports: the same tables run on every host.
#include "os/folder_trust.h"

#include <gtest/gtest.h>

namespace os {
namespace {

// Volume flags as GetVolumeInformation reports them: NTFS keeps ACLs, a
// stick's FAT32 or exFAT only preserves case and Unicode names.
constexpr uint32_t kNtfs = 0x03E706FF;
constexpr uint32_t kFat = 0x00000006;
constexpr uint32_t kExfat = 0x00000006;

// Mount flags as macOS's statfs reports them: an APFS volume, and a FAT or
// exFAT stick as the system mounts it (nosuid, nodev, noowners).
constexpr uint64_t kMacLocal = 0x00001000;
constexpr uint64_t kMacJournaled = 0x00800000;
constexpr uint64_t kMacNoSuid = 0x00000008;
constexpr uint64_t kMacNoDev = 0x00000010;
constexpr uint64_t kApfs = kMacLocal | kMacJournaled;
constexpr uint64_t kMacStick = kMacLocal | kMacNoSuid | kMacNoDev | kMountIgnoresOwnership;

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

// Attributes and reparse tags as Windows reports them.
constexpr uint32_t kReadOnly = 0x00000001;
constexpr uint32_t kFolderAttributes = 0x00000010;
constexpr uint32_t kFileAttributes = 0x00000020;  // archive
constexpr uint32_t kReparse = 0x00000400;
constexpr uint32_t kPinned = 0x00080000;
constexpr uint32_t kRecallOnDataAccess = 0x00400000;
constexpr uint32_t kSymlinkTag = 0xA000000C;
constexpr uint32_t kJunctionTag = 0xA0000003;  // junctions and volume mount points
constexpr uint32_t kWslSymlinkTag = 0xA000001D;
constexpr uint32_t kCloudTag = 0x9000001A;
constexpr uint32_t kCloud7Tag = 0x9000701A;  // the cloud tags differ in bits 12 to 15
constexpr uint32_t kDedupTag = 0x80000013;
constexpr uint32_t kWimTag = 0x80000008;
constexpr uint32_t kWofTag = 0x80000017;  // a file compressed by compact.exe
constexpr uint32_t kAppAliasTag = 0x8000001B;

// A Windows folder or file as its handle reports it, a reparse point where
// a tag is given: no permission bits.
EntryFacts winFolder(std::optional<std::string> owner, uint32_t tag = 0) {
  EntryFacts e = windowsEntry(kFolderAttributes | (tag ? kReparse : 0), tag);
  e.owner = std::move(owner);
  return e;
}

EntryFacts winFile(std::optional<std::string> owner) {
  EntryFacts e = windowsEntry(kFileAttributes, 0);
  e.owner = std::move(owner);
  return e;
}

// What an entry is by its attributes and reparse tag, for the workspace
// rule and the tree removal alike: only a name surrogate is a link.
TEST(FolderTrust, WindowsEntriesByAttributesAndReparseTag) {
  struct Case {
    const char* what;
    uint32_t attributes;
    uint32_t tag;
    bool directory;
    bool link;
  };
  const Case cases[] = {
      {"a folder", kFolderAttributes, 0, true, false},
      {"a file", kFileAttributes, 0, false, false},
      {"a read-only file", kFileAttributes | kReadOnly, 0, false, false},
      {"a tag on an entry that is no reparse point is noise", kFolderAttributes, kSymlinkTag, true,
       false},
      {"a directory symbolic link", kFolderAttributes | kReparse, kSymlinkTag, true, true},
      {"a file symbolic link", kFileAttributes | kReparse, kSymlinkTag, false, true},
      {"a junction or mount point", kFolderAttributes | kReparse, kJunctionTag, true, true},
      {"a WSL symbolic link", kFileAttributes | kReparse, kWslSymlinkTag, false, true},
      {"a reparse point whose tag is unknown", kFolderAttributes | kReparse, 0, true, true},
      {"a OneDrive folder", kFolderAttributes | kReparse, kCloudTag, true, false},
      {"a OneDrive folder kept on this device", kFolderAttributes | kReparse | kPinned, kCloud7Tag,
       true, false},
      {"a OneDrive file", kFileAttributes | kReparse, kCloudTag, false, false},
      {"a OneDrive file only online", kFileAttributes | kReparse | kRecallOnDataAccess, kCloud7Tag,
       false, false},
      {"a deduplicated file", kFileAttributes | kReparse, kDedupTag, false, false},
      {"a WIM-backed file", kFileAttributes | kReparse, kWimTag, false, false},
      {"a compressed file", kFileAttributes | kReparse, kWofTag, false, false},
      {"an app execution alias", kFileAttributes | kReparse, kAppAliasTag, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EntryFacts e = windowsEntry(c.attributes, c.tag);
    EXPECT_EQ(e.directory, c.directory);
    EXPECT_EQ(e.link, c.link);
    EXPECT_FALSE(e.owner);
    EXPECT_FALSE(e.mode);
  }
}

// The program's folder on a Windows volume.
ProgramFacts winProgram(uint32_t volumeFlags) {
  ProgramFacts p;
  p.folder = winFolder(std::nullopt);
  p.volume = windowsVolume(volumeFlags);
  return p;
}

TEST(FolderTrust, WindowsByOwnerTokenAndVolume) {
  struct Case {
    const char* what;
    EntryFacts folder;
    uint32_t volumeFlags;
    Account me;
    FolderTrust expected;
  };
  const Account plain = {kUser, {{"S-1-1-0", kEnabled}, {kUsers, kEnabled}}};
  const Case cases[] = {
      {"the user's own folder", winFolder(kUser), kNtfs, plain, FolderTrust::own},
      {"left by an elevated run, now a normal run", winFolder(kAdministrators), kNtfs,
       tokenWithAdministrators(kDenyOnly), FolderTrust::own},
      {"left by an elevated run, elevated again", winFolder(kAdministrators), kNtfs,
       tokenWithAdministrators(kEnabled), FolderTrust::own},
      {"a group the token holds but has disabled", winFolder(kAdministrators), kNtfs,
       tokenWithAdministrators(kDisabled), FolderTrust::foreignOwner},
      {"Administrators, for a user who is none", winFolder(kAdministrators), kNtfs, plain,
       FolderTrust::foreignOwner},
      {"another user's folder", winFolder(kOtherUser), kNtfs, plain, FolderTrust::foreignOwner},
      {"a group the user is not in", winFolder(kBackupOperators), kNtfs,
       tokenWithAdministrators(kDenyOnly), FolderTrust::foreignOwner},
      {"no owner on record on NTFS", winFolder(std::nullopt), kNtfs, plain,
       FolderTrust::unknownOwner},
      {"an empty owner on NTFS", winFolder(""), kNtfs, {"", {}}, FolderTrust::unknownOwner},
      {"a junction the user made", winFolder(kUser, kJunctionTag), kNtfs, plain,
       FolderTrust::notAFolder},
      {"a directory symbolic link the user made", winFolder(kUser, kSymlinkTag), kNtfs, plain,
       FolderTrust::notAFolder},
      {"a reparse point whose tag could not be read", windowsEntry(kFolderAttributes | kReparse, 0),
       kNtfs, plain, FolderTrust::notAFolder},
      {"the user's folder synced by OneDrive", winFolder(kUser, kCloudTag), kNtfs, plain,
       FolderTrust::own},
      {"the same under another cloud tag", winFolder(kUser, kCloud7Tag), kNtfs, plain,
       FolderTrust::own},
      {"left by an elevated run, then synced", winFolder(kAdministrators, kCloudTag), kNtfs,
       tokenWithAdministrators(kDenyOnly), FolderTrust::own},
      {"another user's synced folder", winFolder(kOtherUser, kCloudTag), kNtfs, plain,
       FolderTrust::foreignOwner},
      {"a file", winFile(kUser), kNtfs, plain, FolderTrust::notAFolder},
      {"a folder on a FAT stick", winFolder(std::nullopt), kFat, plain, FolderTrust::ownerless},
      {"a folder on an exFAT stick, whatever owner is shown", winFolder(kOtherUser), kExfat, plain,
       FolderTrust::ownerless},
      {"a file on a FAT stick", winFile(std::nullopt), kFat, plain, FolderTrust::notAFolder},
      {"a link on a volume without ACLs", winFolder(std::nullopt, kSymlinkTag), kFat, plain,
       FolderTrust::notAFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The workspace lies beside the program, on its volume.
    EXPECT_EQ(
        judgeWorkspace(c.folder, windowsVolume(c.volumeFlags), winProgram(c.volumeFlags), c.me),
        c.expected);
  }
}

// ---- POSIX: user ids, modes, and whether the volume keeps owners ----------

const Account kMe = {"1000", {}};
const Account kRoot = {"0", {}};

EntryFacts posixEntry(const std::string& owner, unsigned mode, bool directory = true) {
  EntryFacts e;
  e.directory = directory;
  e.owner = owner;
  e.mode = mode;
  return e;
}

// A symbolic link as lstat shows it, whatever it leads to.
EntryFacts posixLink(const std::string& owner) {
  EntryFacts e = posixEntry(owner, 0777, false);
  e.link = true;
  return e;
}

struct Place {
  EntryFacts file;
  EntryFacts folder;
  uint64_t macFlags = kApfs;  // Linux reports none: as a volume that keeps owners
};

ProgramFacts program(const Place& place) {
  ProgramFacts p;
  p.file = place.file;
  p.folder = place.folder;
  p.volume = macVolume(place.macFlags);
  return p;
}

// A program whose file could not be examined, in `folder`.
ProgramFacts programIn(const EntryFacts& folder) {
  ProgramFacts p;
  p.folder = folder;
  return p;
}

// Where programs are started from, as stat shows them to the user 1000.
const Place kHome = {posixEntry("1000", 0755, false), posixEntry("1000", 0755)};
const Place kPrivateHome = {posixEntry("1000", 0700, false), posixEntry("1000", 0700)};
// A desktop's automount for its user (uid=1000, umask=022), fusefat's
// default, and exfat-fuse's default (everyone may write).
const Place kDesktopStick = {posixEntry("1000", 0755, false), posixEntry("1000", 0755)};
const Place kFusefatStick = {posixEntry("1000", 0700, false), posixEntry("1000", 0700)};
const Place kOpenStick = {posixEntry("1000", 0777, false), posixEntry("1000", 0777)};
const Place kGroupStick = {posixEntry("1000", 0775, false), posixEntry("1000", 0775)};
// A Mac's FAT or exFAT stick: the caller's (to root, the volume's), 0777.
const Place kMacStickPlace = {posixEntry("1000", 0777, false), posixEntry("1000", 0777), kMacStick};
const Place kMacStickToRoot = {posixEntry("501", 0777, false), posixEntry("501", 0777), kMacStick};
// A shared folder like /tmp, with the user's program or another's.
const Place kShared = {posixEntry("1000", 0755, false), posixEntry("0", 01777)};
const Place kSharedOthers = {posixEntry("1001", 0755, false), posixEntry("0", 01777)};
const Place kSharedNotSticky = {posixEntry("1000", 0755, false), posixEntry("0", 0777)};
// A program file everyone may write, in the user's own folder.
const Place kOpenProgramAtHome = {posixEntry("1000", 0777, false), posixEntry("1000", 0755)};

TEST(FolderTrust, WorkspaceNoMoreExposedThanTheProgram) {
  struct Case {
    const char* what;
    Place program;
    EntryFacts workspace;  // after its mode was set to 0700 where that holds
    uint64_t workspaceMacFlags;
    Account me;
    FolderTrust expected;
  };
  const Case cases[] = {
      {"made private in the user's folder", kHome, posixEntry("1000", 0700), kApfs, kMe,
       FolderTrust::own},
      {"left open in the user's folder by a mount that ignores chmod", kHome,
       posixEntry("1000", 0777), kApfs, kMe, FolderTrust::exposed},
      {"group-writable in the user's folder", kHome, posixEntry("1000", 0770), kApfs, kMe,
       FolderTrust::exposed},
      {"open, in a folder nobody else may even read", kPrivateHome, posixEntry("1000", 0777), kApfs,
       kMe, FolderTrust::exposed},
      {"a Mac stick mounted where the workspace of a program at home goes", kHome,
       posixEntry("1000", 0777), kMacStick, kMe, FolderTrust::exposed},
      {"another user's, in the user's folder", kHome, posixEntry("1001", 0700), kApfs, kMe,
       FolderTrust::foreignOwner},
      {"root's, for a user", kHome, posixEntry("0", 0700), kApfs, kMe, FolderTrust::foreignOwner},
      {"a link", kHome, posixLink("1000"), kApfs, kMe, FolderTrust::notAFolder},
      {"a file", kHome, posixEntry("1000", 0600, false), kApfs, kMe, FolderTrust::notAFolder},

      {"a desktop's stick", kDesktopStick, posixEntry("1000", 0755), kApfs, kMe, FolderTrust::own},
      {"fusefat's stick", kFusefatStick, posixEntry("1000", 0700), kApfs, kMe, FolderTrust::own},
      {"a stick open to everyone, the program too", kOpenStick, posixEntry("1000", 0777), kApfs,
       kMe, FolderTrust::own},
      {"a stick its group may write, the program too", kGroupStick, posixEntry("1000", 0775), kApfs,
       kMe, FolderTrust::own},
      {"a stick open to everyone, mounted by root for nobody in particular", kOpenStick,
       posixEntry("0", 0777), kApfs, kMe, FolderTrust::foreignOwner},
      {"a link on a stick open to everyone", kOpenStick, posixLink("1000"), kApfs, kMe,
       FolderTrust::notAFolder},

      {"a Mac's stick", kMacStickPlace, posixEntry("1000", 0777), kMacStick, kMe,
       FolderTrust::ownerless},
      {"a Mac's stick under sudo, shown as the volume's owner", kMacStickToRoot,
       posixEntry("501", 0777), kMacStick, kRoot, FolderTrust::ownerless},
      {"a file on a Mac's stick", kMacStickPlace, posixEntry("1000", 0777, false), kMacStick, kMe,
       FolderTrust::notAFolder},
      {"a link on a Mac's stick", kMacStickPlace, posixLink("1000"), kMacStick, kMe,
       FolderTrust::notAFolder},

      // Others may not move the user's program out of a sticky folder.
      {"open, in a sticky folder beside the user's program", kShared, posixEntry("1000", 0777),
       kApfs, kMe, FolderTrust::exposed},
      {"open, in a sticky folder beside another user's program", kSharedOthers,
       posixEntry("1000", 0777), kApfs, kMe, FolderTrust::own},
      {"open, in a folder everyone may write", kSharedNotSticky, posixEntry("1000", 0777), kApfs,
       kMe, FolderTrust::own},
      {"open, beside a program everyone may write", kOpenProgramAtHome, posixEntry("1000", 0777),
       kApfs, kMe, FolderTrust::own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judgeWorkspace(c.workspace, macVolume(c.workspaceMacFlags), program(c.program), c.me),
              c.expected);
  }
}

TEST(FolderTrust, WhatCannotBeExaminedCountsAsNobodyElses) {
  const EntryFacts open = posixEntry("1000", 0777);
  const ProgramFacts nothing;
  EXPECT_EQ(judgeWorkspace(open, {}, nothing, kMe), FolderTrust::exposed);
  // Without its file, a sticky folder is weighed as the user's program's.
  EXPECT_EQ(judgeWorkspace(open, {}, programIn(posixEntry("0", 01777)), kMe), FolderTrust::exposed);
  // Anyone may put a program where anyone may write.
  EXPECT_EQ(judgeWorkspace(open, {}, programIn(posixEntry("0", 0777)), kMe), FolderTrust::own);
  // A program on a Windows stick whose folder could not be opened.
  EXPECT_EQ(judgeWorkspace(winFolder(std::nullopt), windowsVolume(kFat), nothing, {kUser, {}}),
            FolderTrust::exposed);
}

TEST(FolderTrust, FilesMadeInTheWorkspace) {
  struct Case {
    const char* what;
    Place program;
    unsigned wanted;
    unsigned reported;
    bool accepted;
  };
  const Case cases[] = {
      {"a tool, as asked", kHome, 0700, 0700, true},
      {"the write test others may read", kHome, 0600, 0644, true},
      {"a tool others may write, beside a private program", kHome, 0700, 0777, false},
      {"a download its group may write, beside a private program", kHome, 0600, 0660, false},
      {"a new build keeping the old one's modes", kHome, 0755, 0755, true},
      {"a new build its group may write, where the old one was not", kHome, 0755, 0775, false},
      {"a new build as group-writable as the old one", kGroupStick, 0775, 0775, true},
      {"a tool on a stick open to everyone", kOpenStick, 0700, 0777, true},
      {"a tool on a stick its group may write", kGroupStick, 0700, 0775, true},
      {"a tool on a Mac's stick", kMacStickPlace, 0700, 0777, true},
      {"a tool others may write, in a sticky folder beside the user's program", kShared, 0700, 0777,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(modeAccepted(c.reported, c.wanted, program(c.program), kMe), c.accepted);
  }
}

TEST(FolderTrust, VolumesThatKeepNoOwners) {
  EXPECT_TRUE(windowsVolume(kNtfs).keepsOwners);
  EXPECT_FALSE(windowsVolume(kFat).keepsOwners);
  EXPECT_FALSE(windowsVolume(kExfat).keepsOwners);
  EXPECT_TRUE(macVolume(kApfs).keepsOwners);
  EXPECT_FALSE(macVolume(kMacStick).keepsOwners);
  // A Windows stick beside a Windows program on it is used as it is; the
  // same folder beside a program on NTFS (a stick mounted into a folder,
  // which a reparse point refuses first anyway) is not.
  EXPECT_EQ(
      judgeWorkspace(winFolder(std::nullopt), windowsVolume(kFat), winProgram(kFat), {kUser, {}}),
      FolderTrust::ownerless);
  EXPECT_EQ(
      judgeWorkspace(winFolder(std::nullopt), windowsVolume(kFat), winProgram(kNtfs), {kUser, {}}),
      FolderTrust::exposed);
}

}  // namespace
}  // namespace os
