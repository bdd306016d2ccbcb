// A client of the simulated car, as the program is a client of its own
// server; shared by the client tests of every host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adb/client.h"
#include "carsim_fixture.h"
#include "os/socket.h"

namespace {

constexpr int kPort = 45037;  // inside the test's own network namespace

std::unique_ptr<adb::Client> carClient(int port = kPort) {
  std::string err;
  auto c = adb::Client::make(carsim::executablePath(), port, &err);
  EXPECT_NE(c, nullptr) << err;
  return c;
}

// carsim listens on the IPv4 loopback, whatever else it listens on.
[[maybe_unused]] bool listening(int port) {
  std::string err;
  return os::connectTcp("127.0.0.1", port, &err).has_value();
}

}  // namespace
