// A step that another program may keep from succeeding for a moment: a
// scanner holding a file it was shown, a server that has been told to exit.
#pragma once

#include <chrono>
#include <functional>

namespace os {

enum class Attempt {
  done,
  busy,    // held by someone else: worth another try
  failed,  // for good
};

// Runs `attempt`, and again after short pauses while it reports busy, for at
// most `limit` of real time; returns its last outcome. Real time, never
// shortened by a test build: another program lets go no sooner because the
// program's own waits are.
Attempt retryWhileBusy(std::chrono::milliseconds limit, const std::function<Attempt()>& attempt);

}  // namespace os
