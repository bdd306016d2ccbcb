// The workspace rules in Windows form: a folder that only the current user
// may use, checked and emptied without ever following a reparse point
// (symbolic link, junction or mount point) that someone planted there.
#pragma once

#include <string>

#include "os/files.h"

namespace os::win {

// Creates the folder with a protected ACL that grants the current user
// alone; false when anything is already at the path.
bool makeOwnerOnlyDirectory(const std::string& path);

enum class FolderCheck {
  ok,            // a real folder, owned by the current user
  missing,       // nothing at the path
  notAFolder,    // a file, or a reparse point of any kind
  foreignOwner,  // a real folder that another account owns
  failed,        // could not be examined
};

// Looks at the path itself, not at what a reparse point there leads to.
FolderCheck checkOwnFolder(const std::string& path);

// Removes whatever is at the path (a reparse point as itself), then creates
// a new file there that did not exist before; closed when nothing could be
// made.
File createFresh(const std::string& path);

// Removes the folder and everything in it. A reparse point met anywhere,
// the path itself included, is removed as a link; what it leads to is left
// alone.
bool removeTree(const std::string& path);

}  // namespace os::win
