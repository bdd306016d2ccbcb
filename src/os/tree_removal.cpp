#include "os/tree_removal.h"

#include <algorithm>
#include <thread>

#include "os/files.h"

namespace os {

bool removeDirectoryTreeWithin(const std::string& path, std::chrono::milliseconds limit) {
  // Real time, never shortened by a test build: a process exits no sooner
  // because the program's own waits are.
  using Clock = std::chrono::steady_clock;
  constexpr auto kPause = std::chrono::milliseconds(50);
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (removeDirectoryTree(path)) return true;
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPause, left));
  }
}

}  // namespace os
