// The owner the system shows for the listener on 127.0.0.1:port, if any.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/port_owner.h"

namespace vmxtest {

inline std::optional<os::ListenerOwner> loopbackOwner(int port, const std::string& serverPath) {
  std::string error;
  const auto listeners = os::portListeners(port, serverPath, &error);
  EXPECT_TRUE(listeners) << error;
  if (!listeners) return std::nullopt;
  const std::array<unsigned char, 16> loopback = {127, 0, 0, 1};
  for (const os::PortListener& l : *listeners)
    if (l.family == os::IpFamily::v4 && l.address == loopback) return l.owner;
  return std::nullopt;
}

}  // namespace vmxtest
