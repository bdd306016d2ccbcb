// Serving on loopback as the simulated car and the tests do: a port is one
// listener's yet free again once it closes, a wait for a connection ends on
// time, what is accepted blocks, a reset reaches the peer, and writing to a
// peer that is gone fails without a signal.
#include "os/listen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "os/socket.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

os::Socket listenOn(os::IpFamily family, int port) {
  std::string error;
  std::optional<os::Socket> l = os::listenLoopback(family, port, &error);
  EXPECT_TRUE(l) << error;
  return l ? std::move(*l) : os::Socket();
}

// A connected pair over the IPv4 loopback address.
struct Pair {
  os::Socket listener = listenOn(os::IpFamily::v4, 0);
  os::Socket client;
  os::Socket server;
  Pair() {
    std::string error;
    std::optional<os::Socket> c = os::connectTcp("127.0.0.1", os::localPort(listener), &error);
    EXPECT_TRUE(c) << error;
    std::optional<os::Socket> s = os::acceptWithin({&listener, 1}, 5000);
    EXPECT_TRUE(s);
    if (c && s) {
      client = std::move(*c);
      server = std::move(*s);
    }
  }
};

TEST(Listen, PortIsOneListenersAndFreeAgainOnceItCloses) {
  int port = 0;
  {
    Pair p;
    ASSERT_TRUE(p.server.valid());
    port = os::localPort(p.listener);
    ASSERT_GT(port, 0);
    std::string error;
    EXPECT_FALSE(os::listenLoopback(os::IpFamily::v4, port, &error));
    EXPECT_EQ(error.rfind("listen on port " + std::to_string(port), 0), 0u) << error;
    // The server side ends first, so its end of the connection lingers on
    // the port, as a stopped server's does.
    p.server.reset();
  }
  std::string error;
  EXPECT_TRUE(os::listenLoopback(os::IpFamily::v4, port, &error)) << error;
}

TEST(Listen, WaitForAConnectionEndsOnTime) {
  os::Socket l = listenOn(os::IpFamily::v4, 0);
  const Clock::time_point t0 = Clock::now();
  EXPECT_FALSE(os::acceptWithin({&l, 1}, 300));
  const Clock::duration waited = Clock::now() - t0;
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 3s);
}

TEST(Listen, ConnectionsOnEitherFamilyAreTaken) {
  os::Socket listeners[2];
  listeners[0] = listenOn(os::IpFamily::v4, 0);
  const int port = os::localPort(listeners[0]);
  // Some hosts have no IPv6 loopback address; IPv4 is served regardless.
  if (std::optional<os::Socket> v6 = os::listenLoopback(os::IpFamily::v6, port, nullptr))
    listeners[1] = std::move(*v6);
  for (const char* host : {"127.0.0.1", "::1"}) {
    if (std::string(host) == "::1" && !listeners[1].valid()) continue;
    SCOPED_TRACE(host);
    std::string error;
    std::optional<os::Socket> client = os::connectTcp(host, port, &error);
    ASSERT_TRUE(client) << error;
    std::optional<os::Socket> server = os::acceptWithin(listeners, 5000);
    ASSERT_TRUE(server);
    ASSERT_TRUE(os::sendAll(*client, "ping", &error)) << error;
    std::string got;
    ASSERT_TRUE(os::recvExact(*server, 4, &got, &error)) << error;
    EXPECT_EQ(got, "ping");
  }
}

TEST(Listen, AcceptedConnectionWaitsForItsReceiveTimeout) {
  Pair p;
  ASSERT_TRUE(p.server.valid());
  ASSERT_TRUE(os::setReceiveTimeout(p.server, 1));
  char b;
  std::string error;
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(os::recvSome(p.server, &b, 1, &error), -1);
  EXPECT_GE(Clock::now() - t0, 900ms) << "the read did not block: " << error;
}

TEST(Listen, ResetIsNotAnOrderlyEnd) {
  // Under Wine a socket closed with a zero linger time reaches the peer as
  // an orderly end (Windows resets it, as POSIX hosts do).
  if (std::getenv("VMX_UNDER_WINE")) GTEST_SKIP() << "Wine closes without a reset";
  Pair p;
  ASSERT_TRUE(p.server.valid());
  os::closeWithReset(std::move(p.server));
  char b;
  std::string error;
  EXPECT_EQ(os::recvSome(p.client, &b, 1, &error), -1);
  EXPECT_FALSE(error.empty());
}

TEST(Listen, WritingToAGonePeerFailsWithoutASignal) {
  Pair p;
  ASSERT_TRUE(p.server.valid());
  p.server.reset();
  const std::string chunk(64 * 1024, 'x');
  std::string error;
  int failures = 0;
  // The first writes may still be taken; once the peer's reset is back
  // every write fails, and on a POSIX host the later ones would raise
  // SIGPIPE, ending this test program, were it not kept away.
  for (int i = 0; i < 200 && failures < 3; ++i) {
    if (!os::sendAll(p.client, chunk, &error)) ++failures;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(failures, 3) << "writes to a closed peer kept succeeding";
}

}  // namespace
