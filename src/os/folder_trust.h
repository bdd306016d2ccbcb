// Whether a folder already at the workspace path may be taken over, decided
// from what Windows reports about the folder, its volume and the running
// account's token. Kept apart from the system calls so that the same rules
// are built and checked on every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// The values Windows gives these flags (checked where <windows.h> is seen).
inline constexpr uint32_t kVolumePersistentAcls = 0x00000008;  // FILE_PERSISTENT_ACLS
inline constexpr uint32_t kGroupEnabled = 0x00000004;          // SE_GROUP_ENABLED
inline constexpr uint32_t kGroupDenyOnly = 0x00000010;         // SE_GROUP_USE_FOR_DENY_ONLY

// SIDs in their string form ("S-1-5-32-544").
struct TokenGroup {
  std::string sid;
  uint32_t attributes = 0;
};

struct Account {
  std::string user;
  std::vector<TokenGroup> groups;
};

struct FolderFacts {
  uint32_t volumeFlags = 0;
  bool directory = false;
  bool reparsePoint = false;
  std::optional<std::string> owner;  // none when nothing is on record
};

enum class FolderTrust {
  own,           // the user's, or a group's the token holds: made owner-only
  noAcls,        // a real folder on a volume that keeps no owners or ACLs
  notAFolder,    // a file, or a reparse point of any kind
  foreignOwner,  // owned by an account the token does not hold
  unknownOwner,  // a volume with ACLs that reports no owner
};

// A folder that an elevated run of the same user made belongs to the
// Administrators group, which that user's later token holds as deny-only:
// a group the token holds, enabled or deny-only, is as good as the user.
FolderTrust judgeFolder(const FolderFacts& folder, const Account& me);

}  // namespace os
