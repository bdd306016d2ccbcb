// Connecting to a server of this machine: the IPv4 loopback address alone,
// unless the system has none. Run where "localhost" resolves to ::1 first
// (tests/common/localhost-ipv6-first) and a stranger listens on [::1], in a
// private network namespace whose loopback addresses the test may take away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ipv6_decoy.h"
#include "os/listen.h"
#include "os/loopback_order.h"
#include "os/process.h"
#include "os/socket.h"

namespace {

using os::AttemptFailure;
using os::IpFamily;

TEST(LoopbackOrder, OnlyAMissingIpv4AddressLeadsToIpv6) {
  struct Case {
    IpFamily tried;
    AttemptFailure why;
    std::optional<IpFamily> next;
  } cases[] = {
      // Nothing listens: the server is not running, wherever else one listens.
      {IpFamily::v4, AttemptFailure::refused, std::nullopt},
      {IpFamily::v4, AttemptFailure::addressMissing, IpFamily::v6},
      // A time limit or a filter says nothing of where the server is.
      {IpFamily::v4, AttemptFailure::other, std::nullopt},
      {IpFamily::v6, AttemptFailure::refused, std::nullopt},
      {IpFamily::v6, AttemptFailure::addressMissing, std::nullopt},
      {IpFamily::v6, AttemptFailure::other, std::nullopt},
  };
  EXPECT_EQ(os::kFirstLoopback, IpFamily::v4);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(os::loopbackName(c.tried)) + " failure " +
                 std::to_string(static_cast<int>(c.why)));
    EXPECT_EQ(os::loopbackAfter(c.tried, c.why), c.next);
  }
}

// A listener on the IPv4 loopback and a stranger on [::1] at the same port.
struct ServerAndStranger {
  ServerAndStranger() {
    for (int tries = 0; tries < 20 && !stranger; ++tries) {
      std::optional<os::Socket> l = os::listenLoopback(IpFamily::v4, 0, &error);
      if (!l) return;
      server = std::move(*l);
      port = os::localPort(server);
      stranger = std::make_unique<vmxtest::Ipv6Decoy>(port);
      if (!stranger->error().empty()) {
        error = stranger->error();
        stranger.reset();
      }
    }
  }
  os::Socket server;
  int port = 0;
  std::unique_ptr<vmxtest::Ipv6Decoy> stranger;
  std::string error;
};

TEST(ConnectLoopback, ReachesTheIpv4ServerAndNeverTheStranger) {
  ServerAndStranger s;
  ASSERT_TRUE(s.stranger) << s.error;
  // What the resolver gives first here, the stranger gets.
  std::string error;
  ASSERT_TRUE(os::connectTcp("localhost", s.port, &error)) << error;
  ASSERT_TRUE(s.stranger->waitForConnections(1, 5000))
      << "localhost does not resolve to ::1 first: run under tests/common/localhost-ipv6-first";
  s.stranger->resetCount();

  for (int i = 0; i < 3; ++i) {
    std::optional<os::Socket> c = os::connectLoopback(s.port, &error);
    ASSERT_TRUE(c) << error;
    std::optional<os::Socket> taken = os::acceptWithin({&s.server, 1}, 5000);
    ASSERT_TRUE(taken);
    EXPECT_EQ(os::localFamily(*taken), IpFamily::v4);
  }
  EXPECT_EQ(s.stranger->connections(), 0);
}

TEST(ConnectLoopback, RefusedOnIpv4IsTheAnswer) {
  ServerAndStranger s;
  ASSERT_TRUE(s.stranger) << s.error;
  s.server.reset();  // nothing listens on 127.0.0.1 at the port any more
  std::string error;
  EXPECT_FALSE(os::connectLoopback(s.port, &error));
  EXPECT_NE(error.find("connect 127.0.0.1:" + std::to_string(s.port)), std::string::npos) << error;
  EXPECT_EQ(error.find("::1"), std::string::npos) << error;
  EXPECT_EQ(s.stranger->connections(), 0);
}

// The system without its IPv4 loopback address: 127.0.0.1 taken off the
// loopback interface of this private namespace by the machine's `ip`, and
// put back at the end. Under Wine too, which starts Unix programs but gives
// no handle to wait on: the change is awaited where it shows, in what a
// connection attempt on 127.0.0.1 is told.
class WithoutIpv4Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool wine = std::getenv("VMX_UNDER_WINE") != nullptr;
#ifdef _WIN32
    if (!wine) GTEST_SKIP() << "needs the loopback interface of a private namespace";
#endif
    shell_ = wine ? "Z:\\bin\\sh" : "/bin/sh";
    ASSERT_TRUE(ip("del", AttemptFailure::addressMissing)) << output_;
    removed_ = true;
  }
  void TearDown() override {
    if (removed_) {
      EXPECT_TRUE(ip("add", AttemptFailure::refused)) << output_;
    }
  }

  // `ip addr WHAT` for 127.0.0.1, then waits until an attempt on an unused
  // port of it fails so.
  bool ip(const std::string& what, AttemptFailure then) {
    // Only in the private run's own namespace, never the machine's.
    const std::string script =
        "[ \"$VMX_PRIVATE_NETNS\" = \"$(readlink /proc/self/ns/net)\" ] || "
        "{ echo not in a private run; exit 3; }; ip addr " +
        what + " 127.0.0.1/8 dev lo";
    os::ProcessOutcome run = os::runAndCollect(shell_, {"-c", script}, "");
    output_ = run.error + run.output;
    if (!run.started) return false;
    for (int i = 0; i < 100; ++i) {
      const os::LoopbackAttempt probe = os::attemptLoopback(IpFamily::v4, kUnusedPort);
      if (!probe.socket && probe.failure == then) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    output_ += " (no change seen in 5 s)";
    return false;
  }

  static constexpr int kUnusedPort = 9;
  std::string shell_;
  std::string output_;
  bool removed_ = false;
};

TEST_F(WithoutIpv4Loopback, TheIpv6LoopbackIsAsked) {
  std::string error;
  std::optional<os::Socket> v6 = os::listenLoopback(IpFamily::v6, 0, &error);
  ASSERT_TRUE(v6) << error;
  const int port = os::localPort(*v6);
  std::optional<os::Socket> c = os::connectLoopback(port, &error);
  ASSERT_TRUE(c) << error;
  std::optional<os::Socket> taken = os::acceptWithin({&*v6, 1}, 5000);
  ASSERT_TRUE(taken);
  EXPECT_EQ(os::localFamily(*taken), IpFamily::v6);

  // Refused there too: both attempts are told.
  v6.reset();
  EXPECT_FALSE(os::connectLoopback(port, &error));
  EXPECT_NE(error.find("connect 127.0.0.1:"), std::string::npos) << error;
  EXPECT_NE(error.find("connect [::1]:"), std::string::npos) << error;
}

}  // namespace
