#include "os/tree_removal.h"

#include "os/busy_retry.h"
#include "os/files.h"

namespace os {

bool removeDirectoryTreeWithin(const std::string& path, std::chrono::milliseconds limit) {
  return retryWhileBusy(limit, [&] {
           return removeDirectoryTree(path) ? Attempt::done : Attempt::busy;
         }) == Attempt::done;
}

}  // namespace os
