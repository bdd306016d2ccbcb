#include "os/folder_trust.h"

namespace os {
namespace {

constexpr unsigned kOthersWrite = 0022;  // group and others
constexpr unsigned kSticky = 01000;

bool ownedBy(const std::string& owner, const Account& me) {
  if (owner.empty()) return false;
  if (!me.user.empty() && owner == me.user) return true;
  for (const TokenGroup& g : me.groups) {
    if (g.sid == owner && (g.attributes & (kGroupEnabled | kGroupDenyOnly))) return true;
  }
  return false;
}

bool othersMayWrite(const std::optional<unsigned>& mode) {
  return mode && (*mode & kOthersWrite);
}

}  // namespace

Volume windowsVolume(uint32_t fileSystemFlags) {
  return {(fileSystemFlags & kVolumePersistentAcls) != 0};
}

Volume macVolume(uint64_t mountFlags) {
  return {(mountFlags & kMountIgnoresOwnership) == 0};
}

EntryFacts windowsEntry(uint32_t attributes, uint32_t reparseTag) {
  EntryFacts e;
  e.directory = (attributes & kAttributeDirectory) != 0;
  e.link = (attributes & kAttributeReparsePoint) &&
           (reparseTag == 0 || (reparseTag & kTagNameSurrogate));
  return e;
}

bool othersMayReplace(const ProgramFacts& program, const Account& me) {
  if (!program.volume.keepsOwners) return true;
  if (program.file && othersMayWrite(program.file->mode)) return true;
  if (!program.folder || !othersMayWrite(program.folder->mode)) return false;
  if (!(*program.folder->mode & kSticky)) return true;
  // In a sticky folder only an entry's owner (besides the folder's) may
  // move it: the program is safe there as the user's own file, and a file
  // that could not be examined counts as such.
  return program.file && !(program.file->owner && ownedBy(*program.file->owner, me));
}

FolderTrust judgeWorkspace(const EntryFacts& folder, const Volume& volume,
                           const ProgramFacts& program, const Account& me) {
  if (folder.link || !folder.directory) return FolderTrust::notAFolder;
  if (volume.keepsOwners) {
    if (!folder.owner || folder.owner->empty()) return FolderTrust::unknownOwner;
    if (!ownedBy(*folder.owner, me)) return FolderTrust::foreignOwner;
  }
  // Without owners anyone may change it, whatever modes are shown.
  const bool othersMayChange = !volume.keepsOwners || othersMayWrite(folder.mode);
  if (othersMayChange && !othersMayReplace(program, me)) return FolderTrust::exposed;
  return volume.keepsOwners ? FolderTrust::own : FolderTrust::ownerless;
}

bool modeAccepted(unsigned reported, unsigned wanted, const ProgramFacts& program,
                  const Account& me) {
  return (reported & kOthersWrite & ~wanted) == 0 || othersMayReplace(program, me);
}

}  // namespace os
