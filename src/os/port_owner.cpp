#include "os/port_owner.h"

namespace os {

namespace {

using Bytes = std::array<unsigned char, 16>;

constexpr Bytes kV4Loopback = {127, 0, 0, 1};
constexpr Bytes kV4Any = {};
constexpr Bytes kV6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr Bytes kV6Any = {};
constexpr Bytes kMappedLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
constexpr Bytes kMappedAny = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};

bool reachedFromLoopback(const PortListener& l) {
  if (l.family == IpFamily::v4) {
    // Bytes past the fourth mean nothing for IPv4.
    const Bytes a = {l.address[0], l.address[1], l.address[2], l.address[3]};
    return a == kV4Loopback || a == kV4Any;
  }
  return l.address == kV6Loopback || l.address == kV6Any || l.address == kMappedLoopback ||
         l.address == kMappedAny;
}

const char* verdictText(ListenerVerdict v) {
  switch (v) {
    case ListenerVerdict::own:
      return "this user's own";
    case ListenerVerdict::stranger:
      return "not this user's own server";
    case ListenerVerdict::unseen:
      return "no listener of this user's own";
  }
  return "?";
}

}  // namespace

ListenerVerdict judgeListeners(std::span<const PortListener> listeners, int port) {
  bool seen = false;
  for (const PortListener& l : listeners) {
    if (l.port != port || !reachedFromLoopback(l)) continue;
    if (l.owner != ListenerOwner::own) return ListenerVerdict::stranger;
    seen = true;
  }
  return seen ? ListenerVerdict::own : ListenerVerdict::unseen;
}

bool listenerIsOwn(int port, const std::string& serverPath, std::string* why) {
  std::string error;
  const std::optional<std::vector<PortListener>> listeners =
      portListeners(port, serverPath, &error);
  if (!listeners) {
    if (why) *why = "port " + std::to_string(port) + ": listeners unknown: " + error;
    return false;
  }
  const ListenerVerdict verdict = judgeListeners(*listeners, port);
  if (verdict == ListenerVerdict::own) return true;
  if (why) *why = "port " + std::to_string(port) + ": " + verdictText(verdict);
  return false;
}

}  // namespace os
