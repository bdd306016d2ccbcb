#include "os/folder_trust.h"

namespace os {

FolderTrust judgeFolder(const FolderFacts& folder, const Account& me) {
  if (folder.reparsePoint || !folder.directory) return FolderTrust::notAFolder;
  // FAT and exFAT: nothing to check and nothing to tighten; anyone with the
  // stick in hand could change it anyway.
  if (!(folder.volumeFlags & kVolumePersistentAcls)) return FolderTrust::noAcls;
  if (!folder.owner || folder.owner->empty()) return FolderTrust::unknownOwner;
  if (!me.user.empty() && *folder.owner == me.user) return FolderTrust::own;
  for (const TokenGroup& g : me.groups) {
    if (g.sid == *folder.owner && (g.attributes & (kGroupEnabled | kGroupDenyOnly)))
      return FolderTrust::own;
  }
  return FolderTrust::foreignOwner;
}

}  // namespace os
