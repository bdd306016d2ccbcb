// Whether what the program keeps beside itself may be used: the workspace
// folder, and the tools, the write test and the downloaded build made in it.
// One rule on every host: none of them may be more exposed than the
// program's own file and folder. Where nobody else may replace the program,
// nobody else may change what it runs; where others already may (a folder
// they may write, a stick whose file system keeps no owners), refusing what
// the file system gives protects nothing and only keeps the user from
// working. Decided from what the system reports, kept apart from the system
// calls so that the same rules are built and checked on every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// The values the systems give these flags (checked where their headers are
// seen).
inline constexpr uint32_t kVolumePersistentAcls = 0x00000008;   // Windows FILE_PERSISTENT_ACLS
inline constexpr uint64_t kMountIgnoresOwnership = 0x00200000;  // macOS MNT_IGNORE_OWNERSHIP
inline constexpr uint32_t kGroupEnabled = 0x00000004;           // SE_GROUP_ENABLED
inline constexpr uint32_t kGroupDenyOnly = 0x00000010;          // SE_GROUP_USE_FOR_DENY_ONLY
inline constexpr uint32_t kAttributeDirectory = 0x00000010;     // FILE_ATTRIBUTE_DIRECTORY
inline constexpr uint32_t kAttributeReparsePoint = 0x00000400;  // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr uint32_t kTagNameSurrogate = 0x20000000;  // what IsReparseTagNameSurrogate tests

// Accounts as text: a user id in decimal on POSIX, a SID in its string form
// ("S-1-5-32-544") on Windows.
struct TokenGroup {
  std::string sid;
  uint32_t attributes = 0;
};

// The running account; POSIX has no groups that own anything here.
struct Account {
  std::string user;
  std::vector<TokenGroup> groups;
};

// Whether a volume keeps owners. One that does not lets every user change
// everything on it: Windows on FAT or exFAT, which keep no ACLs, and macOS
// on the FAT and exFAT sticks it mounts ignoring ownership (every entry
// shown as the caller's with mode 0777, a change of mode changing nothing).
// Linux has no such flag: its modes say what others may do.
struct Volume {
  bool keepsOwners = true;
};

// From GetVolumeInformationByHandleW's file system flags.
Volume windowsVolume(uint32_t fileSystemFlags);
// From statfs's f_flags on macOS.
Volume macVolume(uint64_t mountFlags);

// A file or folder as the system reports it, a link as itself.
struct EntryFacts {
  bool directory = false;
  bool link = false;                 // a symbolic link, junction or mount point
  std::optional<std::string> owner;  // none when nothing is on record
  std::optional<unsigned> mode;      // permission bits; none where there are none (Windows)
};

// From a Windows entry's attributes and, where it is a reparse point, its
// tag. Only a name surrogate (a symbolic link, a junction, a mount point)
// stands for another entry and is a link. Every other tag (a OneDrive
// placeholder, which a synced folder's new folders become, a deduplicated,
// compressed or WIM-backed file) marks the file or folder itself, kept by a
// filter, and counts as what it shows. A reparse point whose tag could not
// be read (0, which no tag is) counts as a link.
EntryFacts windowsEntry(uint32_t attributes, uint32_t reparseTag);

// The running program: its file (as its path leads to it), the folder that
// holds it and its workspace, and their volume. What could not be examined
// is missing, and counts as nobody else's to change.
struct ProgramFacts {
  std::optional<EntryFacts> file;
  std::optional<EntryFacts> folder;
  Volume volume;
};

// Whether anyone but the user may already replace the program or change
// it: its volume keeps no owners;
// or its file is writable by group or others; or its folder is, and is not
// sticky, or is sticky but the file is not the user's (whose owner may
// still rename it). Group counts as others: a group may hold other users.
bool othersMayReplace(const ProgramFacts& program, const Account& me);

enum class FolderTrust {
  own,           // the user's (or a group's the token holds): made the user's alone
  ownerless,     // a real folder on a volume that keeps no owners: used as it is
  notAFolder,    // a file, or a link
  foreignOwner,  // owned by an account the user is not
  unknownOwner,  // a volume that keeps owners reports none
  exposed,       // others may change it, and nobody else may replace the program
};

// The folder at the workspace path, as the system reports it after the
// user's own folder was given mode 0700 where the system keeps modes (on
// Windows the owner-only ACL follows an `own` verdict), and its volume.
//
// A folder that an elevated run of the same user made belongs to the
// Administrators group, which that user's later token holds as deny-only:
// a group the token holds, enabled or deny-only, is as good as the user.
FolderTrust judgeWorkspace(const EntryFacts& folder, const Volume& volume,
                           const ProgramFacts& program, const Account& me);

// Whether a file the program made for itself (a tool, the write test, a
// download, a new build of itself) may be used with the permission bits the
// system reports after they were set to `wanted`: as long as they let group
// or others write only where `wanted` does, or the program itself is
// already theirs to replace.
bool modeAccepted(unsigned reported, unsigned wanted, const ProgramFacts& program,
                  const Account& me);

}  // namespace os
