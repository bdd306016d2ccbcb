// Where a POSIX system keeps the mark of the user's running copy: a lock
// on a file in a folder that the user alone may change, held on an open
// descriptor, so that it ends with the process whatever ends it.
#pragma once

#include <string>
#include <vector>

#include "os/single_instance.h"

namespace os {

struct InstancePlace {
  std::string folder;
  bool make;  // made for the user where missing (in a folder all may write)
};

// This system's places for the current user, the one to use first first.
std::vector<InstancePlace> instancePlaces();

// The claim in the first of `places` that is the user's own and no one
// else's to change; unknown when none is.
InstanceClaim claimSingleInstanceIn(const std::vector<InstancePlace>& places);

}  // namespace os
