// Which loopback address a client of a local server tries, and after what.
// Each platform's socket code makes one attempt and says how it failed; the
// order is decided here, the same on every platform.
#pragma once

#include <optional>
#include <string>

#include "os/socket.h"

namespace os {

// What a failed attempt says of the address it was made on.
enum class AttemptFailure {
  refused,         // the address is there and nothing listens on the port
  addressMissing,  // the system has no such address: no socket of its family,
                   // no route to it, or the address not available
  other,           // anything else: a time limit, a filter, no resources
};

// The address tried first.
inline constexpr IpFamily kFirstLoopback = IpFamily::v4;

// The address to try after an attempt on `tried` failed for `why`; nothing
// when the client stops there with that failure.
std::optional<IpFamily> loopbackAfter(IpFamily tried, AttemptFailure why);

// "127.0.0.1" or "[::1]", as an address is written before ":port".
const char* loopbackName(IpFamily family);

struct LoopbackAttempt {
  std::optional<Socket> socket;  // connected, or nothing
  AttemptFailure failure = AttemptFailure::other;
  std::string error;
};

// One connection attempt on the loopback address of a family (platform code).
LoopbackAttempt attemptLoopback(IpFamily family, int port);

}  // namespace os
