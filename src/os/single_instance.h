// One copy of the program per user at a time. A second copy would unpack
// over the first one's tools, use its ADB server and, ending, stop that
// server and delete the workspace under the first one's removal.
#pragma once

#include <memory>

namespace os {

class InstanceClaim {
 public:
  enum class State {
    sole,     // this process is the user's only copy, until it ends
    another,  // a copy of the same user already runs
    unknown,  // no claim could be made; nothing is known of other copies
  };

  // What each system holds while the claim lasts; the system lets go of it
  // when the process ends, however it ends.
  class Hold {
   public:
    virtual ~Hold() = default;
  };

  explicit InstanceClaim(State state, std::unique_ptr<Hold> hold = nullptr)
      : state_(state), hold_(std::move(hold)) {}

  State state() const { return state_; }

 private:
  State state_;
  std::unique_ptr<Hold> hold_;
};

// Claims, for as long as the claim lives, being the current user's only
// running copy of the program, from whatever folder it was started.
InstanceClaim claimSingleInstance();

}  // namespace os
