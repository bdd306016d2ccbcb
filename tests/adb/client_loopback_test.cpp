// The client against a server on the IPv4 loopback alone (as Debian's adb
// server listens) with a stranger on [::1] at the same port, where
// "localhost" resolves to ::1 first (as on Windows; the test runs under
// tests/common/localhost-ipv6-first): every request opens exactly one
// connection, to 127.0.0.1, and the stranger gets none. Every host
// (carsim.exe under Wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adb/client.h"
#include "car_client.h"
#include "carsim_fixture.h"
#include "ipv6_decoy.h"
#include "os/socket.h"

namespace {

using carsim::CarFixture;

class ServerOnIpv4Alone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stranger_.error().empty()) << stranger_.error();
    car_.listenOnIpv4Only();
    // What the resolver gives first here, the stranger gets: a client that
    // took its order would be seen.
    std::string error;
    ASSERT_TRUE(os::connectTcp("localhost", kPort, &error)) << error;
    ASSERT_TRUE(stranger_.waitForConnections(1, 5000))
        << "localhost does not resolve to ::1 first: run under tests/common/localhost-ipv6-first";
    stranger_.resetCount();
  }

  CarFixture car_{kPort, carsim::scenarioPath("classic")};
  vmxtest::Ipv6Decoy stranger_{kPort};
};

TEST_F(ServerOnIpv4Alone, EveryRequestOpensOneConnectionToIt) {
  std::string error;
  ASSERT_TRUE(car_.start(&error)) << error;
  auto client = carClient();
  ASSERT_TRUE(client);
  auto version = client->version();
  ASSERT_TRUE(version.ok()) << version.error;
  auto list = client->devices();
  ASSERT_TRUE(list.ok()) << list.error;
  EXPECT_EQ(list.value->size(), 2u);
  auto state = client->state(carsim::kFrontSerial);
  ASSERT_TRUE(state.ok()) << state.error;
  auto product = client->shell(carsim::kFrontSerial, "getprop", {"ro.build.product"});
  ASSERT_TRUE(product.ok()) << product.error;
  EXPECT_EQ(*product.value, "HU_SS2\n");
  ASSERT_TRUE(client->kill().ok());
  car_.stop();

  EXPECT_EQ(car_.connections(), std::vector<std::string>(5, "127.0.0.1"));
  EXPECT_EQ(stranger_.connections(), 0);
}

// Refused on 127.0.0.1: the server is not running, so it is started, and
// the stranger on ::1 is not asked in between.
TEST_F(ServerOnIpv4Alone, RefusedThereTheServerIsStarted) {
  car_.exportEnv();  // the client runs carsim with this process's environment
  auto client = carClient();
  ASSERT_TRUE(client);
  auto version = client->version();
  ASSERT_TRUE(version.ok()) << version.error;
  EXPECT_EQ(*version.value, 41);
  ASSERT_TRUE(client->kill().ok());
  car_.stop();

  EXPECT_EQ(car_.connections(), std::vector<std::string>(2, "127.0.0.1"));
  EXPECT_EQ(car_.logLines(), (std::vector<std::string>{"host:version", "host:kill"}));
  EXPECT_EQ(stranger_.connections(), 0);
}

}  // namespace
