// Whether the server that listens on a local TCP port is this user's own.
// Any account of the computer may listen on a free port first; a client
// that took whatever answers there would tell that account what it asks
// and believe its answers. Each platform gathers the listeners it can see
// (platform code); what they add up to is decided here, the same on every
// platform.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/socket.h"

namespace os {

enum class ListenerOwner {
  own,       // this user's server
  stranger,  // another account's, or another program's
  unknown,   // the system would not say
};

struct PortListener {
  IpFamily family = IpFamily::v4;
  std::array<unsigned char, 16> address{};  // network order; IPv4 in the first four bytes
  int port = 0;
  ListenerOwner owner = ListenerOwner::unknown;
};

// The listening TCP sockets on `port` that the system shows, each judged by
// the platform's rule for `serverPath`, the server's executable (platform
// code). Nothing, with the reason, when the system's tables cannot be read.
std::optional<std::vector<PortListener>> portListeners(int port, const std::string& serverPath,
                                                       std::string* error);

enum class ListenerVerdict {
  own,       // something reached from the loopback address listens, and all of it is own
  stranger,  // at least one listener reached from it is not known to be own
  unseen,    // nothing listening there is seen: nobody vouches for what answered
};

// Pure. Only listeners that a connection to 127.0.0.1 or ::1 can reach
// count: those on a loopback address, on the address of every interface,
// and their IPv4-mapped forms.
ListenerVerdict judgeListeners(std::span<const PortListener> listeners, int port);

// Gathers and judges; false with the reason unless the verdict is own.
bool listenerIsOwn(int port, const std::string& serverPath, std::string* why);

}  // namespace os
