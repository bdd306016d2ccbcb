// The workspace rules in Windows form: a folder that only the current user
// may use, checked, emptied and removed without ever following a reparse
// point that stands for another entry (symbolic link, junction or mount
// point) that someone planted; a reparse point of another kind (a OneDrive
// placeholder) is the file or folder itself (os/folder_trust.h).
#pragma once

#include <string>

namespace os::win {

// Creates the folder with a protected ACL that grants the current user
// alone; false when anything is already at the path.
bool makeOwnerOnlyDirectory(const std::string& path);

enum class FolderCheck {
  ok,            // a real folder, owned by the current user or a group of its
  noAcls,        // a real folder on a volume without owners or ACLs (FAT)
  missing,       // nothing at the path
  notAFolder,    // a file, or a link
  foreignOwner,  // a real folder that another account owns
  exposed,       // on a volume without owners or ACLs, the program's not
  failed,        // could not be examined
};

// Looks at the path itself, not at what a link there leads to.
FolderCheck checkOwnFolder(const std::string& path);

// Makes the path an owner-only folder of the current user: created so, or
// an existing real folder that the user (or a group the user's token holds)
// owns, which then becomes the user's with the owner-only ACL and loses
// every entry owned by another account. On a volume that keeps no owners or
// ACLs a real folder is taken as it is, where the program's folder is on
// such a volume as well (os/folder_trust.h).
bool preparePrivateFolder(const std::string& path);

// Removes the entry at the path as itself (a link is unlinked, what it
// leads to stays); a real folder is not an entry. True when
// nothing is there afterwards.
bool removeEntry(const std::string& path);

// Removes a real folder and everything in it; a link met inside is
// unlinked, never entered. False when the path is not a real folder (a
// link there included) or something stayed; nothing at the
// path counts as removed.
bool removeFolderTree(const std::string& path);

}  // namespace os::win
