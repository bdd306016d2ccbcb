// The ADB client against Debian's real adb server, which the client starts
// itself. Runs in a private network namespace: ports 5037 and 51038 are ours.
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "adb/client.h"
#include "os/socket.h"

namespace {

constexpr int kOwnPort = 51038;
constexpr int kDefaultPort = 5037;

std::string realAdb() {
  for (const char* p : {"/usr/lib/android-sdk/platform-tools/adb", "/usr/bin/adb"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

bool listening(int port) {
  std::string err;
  return os::connectTcp("localhost", port, &err).has_value();
}

bool waitUntilQuiet(int port) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (listening(port)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class RealAdb : public ::testing::Test {
 protected:
  void SetUp() override {
    adb_ = realAdb();
    if (adb_.empty()) GTEST_SKIP() << "Debian's adb is not installed";
    ASSERT_FALSE(listening(kOwnPort));
    ASSERT_FALSE(listening(kDefaultPort));
  }
  // Nothing is left running: a server a test started is told to quit.
  void TearDown() override {
    for (int port : {kOwnPort, kDefaultPort}) {
      if (!listening(port)) continue;
      if (auto c = adb::Client::make(adb_, port)) c->kill();
      EXPECT_TRUE(waitUntilQuiet(port)) << port;
    }
  }
  std::string adb_;
};

TEST_F(RealAdb, OwnServerAnswersEveryHostRequestAndQuitsOnKill) {
  std::string err;
  auto client = adb::Client::make(adb_, kOwnPort, &err);
  ASSERT_NE(client, nullptr) << err;

  auto started = client->startServer();
  ASSERT_TRUE(started.ok()) << started.error;
  ASSERT_TRUE(listening(kOwnPort));

  auto v = client->version();
  ASSERT_TRUE(v.ok()) << v.error;
  EXPECT_EQ(*v.value, 41);

  auto list = client->devices();
  ASSERT_TRUE(list.ok()) << list.error;
  EXPECT_TRUE(list.value->empty());

  auto st = client->state("LI8155A0001f");
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error.find("not found"), std::string::npos) << st.error;

  auto out = client->shell("LI8155A0001f", "getprop", {"ro.build.product"});
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error.find("host:transport:LI8155A0001f"), std::string::npos) << out.error;

  // A second start finds the running server and succeeds.
  EXPECT_TRUE(client->startServer().ok());

  ASSERT_TRUE(client->kill().ok());
  EXPECT_TRUE(waitUntilQuiet(kOwnPort));
}

TEST_F(RealAdb, FirstRequestStartsTheServerThroughTheConnectionRule) {
  auto client = adb::Client::make(adb_, kOwnPort);
  ASSERT_NE(client, nullptr);
  auto v = client->version();
  ASSERT_TRUE(v.ok()) << v.error;
  EXPECT_EQ(*v.value, 41);
  EXPECT_FALSE(listening(kDefaultPort));  // the private port only
}

TEST_F(RealAdb, KillOnTheDefaultPortWithNothingThereStartsThenStopsAServer) {
  auto client = adb::Client::make(adb_, kDefaultPort);
  ASSERT_NE(client, nullptr);
  // Succeeds only if the connection rule started a server that took the request.
  auto killed = client->kill();
  ASSERT_TRUE(killed.ok()) << killed.error;
  EXPECT_TRUE(waitUntilQuiet(kDefaultPort));
  EXPECT_FALSE(listening(kOwnPort));
}

}  // namespace
