// What the system reports, for the rules of os/folder_trust.h: the running
// account, an entry, the running program and a volume.
#pragma once

#include <sys/stat.h>

#include <string>

#include "os/folder_trust.h"

namespace os {

Account currentAccount();
EntryFacts entryFacts(const struct stat& st);

// The running program's file as its start path leads to it, the folder
// that path names and that folder's volume.
ProgramFacts programFacts();

// The volume of an open file or folder, and of a path. Each system says
// in its own way whether it keeps owners (linux/, macos/).
Volume volumeOf(int fd);
Volume volumeAt(const std::string& path);

}  // namespace os
