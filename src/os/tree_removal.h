// Removing a directory tree that a process just told to stop may still hold.
#pragma once

#include <chrono>
#include <string>

namespace os {

// removeDirectoryTree, tried again after short pauses while it fails, for at
// most `limit` of real time: on Windows the file of a running program cannot
// be deleted, and a server that has been asked to exit takes a moment to be
// gone. True when the tree is gone; false once `limit` has passed.
bool removeDirectoryTreeWithin(const std::string& path, std::chrono::milliseconds limit);

}  // namespace os
