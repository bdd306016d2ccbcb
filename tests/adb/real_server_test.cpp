// The ADB client against Debian's real adb server, which the client starts
// itself. Runs in a private network namespace: ports 5037 and 51038 are ours.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "adb/client.h"
#include "adb/wire.h"
#include "os/socket.h"
#include "stranger_server.h"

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

// A device reached over TCP that never finishes its handshake: silent, the
// server keeps it offline; answering the server's hello with a key challenge,
// it stays "authorizing" while the server's keys are tried.
class HalfDevice {
 public:
  enum class Kind { silent, challenging };

  explicit HalfDevice(Kind kind) : kind_(kind) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HalfDevice() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : peers_) ::close(fd);
    ::close(listener_);
  }
  std::string serial() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  static constexpr uint32_t kCnxn = 0x4e584e43;
  static constexpr uint32_t kAuth = 0x48545541;

  // One message: command, two arguments, payload length and sum, magic.
  static std::string message(uint32_t command, uint32_t arg0, const std::string& data) {
    uint32_t sum = 0;
    for (unsigned char c : data) sum += c;
    const uint32_t h[6] = {command, arg0, 0, uint32_t(data.size()), sum, command ^ 0xffffffffu};
    std::string out(reinterpret_cast<const char*>(h), sizeof h);
    return out + data;
  }

  void serve() {
    std::vector<pollfd> fds;
    std::string pending;
    while (!stop_) {
      fds.assign(1, pollfd{listener_, POLLIN, 0});
      for (int fd : peers_) fds.push_back(pollfd{fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) peers_.push_back(::accept(listener_, nullptr, nullptr));
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        uint32_t command = 0;
        std::memcpy(&command, buf, n >= 4 ? 4 : 0);
        if (kind_ == Kind::challenging && n >= 24 && command == kCnxn) {
          const std::string token = message(kAuth, 1, std::string(20, '\x5a'));
          [[maybe_unused]] ssize_t w = ::send(fds[i].fd, token.data(), token.size(), MSG_NOSIGNAL);
        }
      }
    }
  }

  Kind kind_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> peers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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

  // The server answers FAIL "device 'LI8155A0001f' not found" for a device
  // it does not hold: one that may come yet, not a broken query.
  auto st = client->state("LI8155A0001f");
  ASSERT_TRUE(st.ok()) << st.error;
  EXPECT_EQ(*st.value, adb::DeviceState::disconnected);

  auto out = client->shell("LI8155A0001f", "getprop", {"ro.build.product"});
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error.find("host:transport:LI8155A0001f"), std::string::npos) << out.error;

  // A second start finds the running server and succeeds.
  EXPECT_TRUE(client->startServer().ok());

  ASSERT_TRUE(client->kill().ok());
  EXPECT_TRUE(waitUntilQuiet(kOwnPort));
}

// Devices the server holds but cannot use yet: it FAILs their state query with
// its reason, and the client reads each reason as the state it stands for.
TEST_F(RealAdb, StateOfADeviceNotReadyIsAStateNotAFailure) {
  auto client = adb::Client::make(adb_, kOwnPort);
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->startServer().ok());
  HalfDevice silent(HalfDevice::Kind::silent);
  HalfDevice challenging(HalfDevice::Kind::challenging);
  struct Case {
    const HalfDevice& device;
    adb::DeviceState state;
  } cases[] = {{silent, adb::DeviceState::offline}, {challenging, adb::DeviceState::authorizing}};
  // The server reports the outcome of a connect only once the device is
  // up: the requests stay open while the states are asked.
  std::vector<adb::wire::Connection> connects;
  for (const auto& c : cases) {
    std::string err;
    auto s = os::connectTcp("localhost", kOwnPort, &err);
    ASSERT_TRUE(s) << err;
    connects.emplace_back(std::move(*s));
    auto st = connects.back().request("host:connect:" + c.device.serial());
    ASSERT_TRUE(st.ok()) << st.error;
  }
  for (const auto& c : cases) {
    // The server needs a moment to meet the device; until then it is offline.
    adb::Result<adb::DeviceState> st = adb::Result<adb::DeviceState>::failure("not asked");
    for (int i = 0; i < 100; ++i) {
      st = client->state(c.device.serial());
      if (st.ok() && *st.value == c.state) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(st.ok()) << c.device.serial() << ": " << st.error;
    EXPECT_EQ(*st.value, c.state) << c.device.serial();
  }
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

// The real server, started by the client as the program starts it, listens
// as this user; another account's listener on the port is asked nothing by
// the client, though adb itself, asked to start a server there, asks it for
// its version (and, finding its own, starts none).
TEST_F(RealAdb, OnlyTheOwnServersListenerIsTalkedTo) {
  std::string err;
  auto client = adb::Client::make(adb_, kOwnPort, &err);
  ASSERT_TRUE(client) << err;
  client->requireOwnServer();
  auto version = client->version();
  ASSERT_TRUE(version.ok()) << version.error;
  EXPECT_TRUE(client->devices().ok());
  client->kill();
  ASSERT_TRUE(waitUntilQuiet(kOwnPort));

  if (const std::string why = vmxtest::StrangerServer::unavailable(); !why.empty())
    GTEST_SKIP() << why;
  char dir[] = "/tmp/vmx-real-stranger-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string log = std::string(dir) + "/stranger.log";
  {
    vmxtest::StrangerServer stranger(kOwnPort, log);
    ASSERT_TRUE(stranger.started()) << ::testing::PrintToString(stranger.lines());
    version = client->version();
    EXPECT_FALSE(version.ok());
    EXPECT_NE(version.error.find("not this user's own server"), std::string::npos) << version.error;
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
    EXPECT_TRUE(client->startServer().ok());
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{"host:version"});
    EXPECT_FALSE(client->devices().ok());
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{"host:version"});
  }
  ::unlink(log.c_str());
  ::rmdir(dir);
}

}  // namespace
