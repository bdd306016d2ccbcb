// The ADB client on POSIX: stand-in adb scripts for the start rule, signals
// that interrupt calls, and a peer that went away.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "adb/client.h"
#include "car_client.h"
#include "carsim_fixture.h"
#include "os/socket.h"

namespace {

namespace fs = std::filesystem;
using adb::DeviceState;
using carsim::CarFixture;

std::string writeScript(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path p = dir / name;
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
  return p.string();
}

TEST(ClientMake, ChecksTheExecutable) {
  CarFixture car(kPort, "");
  std::string plain = car.dir() + "/plain";
  std::ofstream(plain) << "x";
  ::chmod(plain.c_str(), 0644);
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {carsim::executablePath(), true},
      {car.dir() + "/missing", false},
      {car.dir(), false},  // a directory
      {plain, false},      // not executable
  };
  for (const auto& c : cases) {
    std::string err;
    auto client = adb::Client::make(c.path, kPort, &err);
    EXPECT_EQ(client != nullptr, c.ok) << c.path;
    if (!c.ok) {
      EXPECT_NE(err.find(c.path), std::string::npos) << err;
    }
  }
  // A bare name is refused even where the working folder holds such a
  // program: the server would run from that folder and load its libraries.
  const std::string tool = car.dir() + "/tool";
  std::ofstream(tool) << "#!/bin/sh\n";
  ::chmod(tool.c_str(), 0755);
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(car.dir());
  std::string err;
  auto bare = adb::Client::make("tool", kPort, &err);
  std::filesystem::current_path(here);
  EXPECT_EQ(bare, nullptr);
  EXPECT_NE(err.find("tool"), std::string::npos) << err;

  // Making a client starts nothing.
  EXPECT_FALSE(listening(kPort));
  EXPECT_EQ(carClient()->address(), "localhost:45037");
}

TEST(ConnectionRule, FailsWithTheStartersOutputWhenTheStartFails) {
  CarFixture car(kPort, "");
  std::string adb = writeScript(car.dir(), "adb",
                                "echo \"args: $*\"; echo \"libs: $LD_LIBRARY_PATH\" >&2; exit 3\n");
  std::string err;
  auto client = adb::Client::make(adb, kPort, &err);
  ASSERT_NE(client, nullptr) << err;
  auto v = client->version();
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error.find("args: -L tcp:localhost:45037 start-server"), std::string::npos)
      << v.error;
  EXPECT_NE(v.error.find("libs: " + car.dir()), std::string::npos) << v.error;
  EXPECT_NE(v.error.find("exit status 3"), std::string::npos) << v.error;
  EXPECT_FALSE(client->startServer().ok());
}

TEST(ConnectionRule, StartsOnceAndFailsWhenTheServerStillDoesNotListen) {
  CarFixture car(kPort, "");
  std::string count = car.dir() + "/starts";
  std::string adb = writeScript(car.dir(), "adb", "echo x >> " + count + "; exit 0\n");
  auto client = adb::Client::make(adb, kPort);
  ASSERT_NE(client, nullptr);
  auto st = client->state("X");
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error.find("after starting the server"), std::string::npos) << st.error;
  std::ifstream in(count);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "x\n");
}

TEST(ServerStart, DoesNotWaitForADaemonThatKeepsTheOutputOpen) {
  CarFixture car(kPort, "");
  // The background child inherits stdout and stderr and lives on for 20 s.
  std::string adb = writeScript(car.dir(), "adb", "sleep 20 &\necho started\nexit 0\n");
  auto client = adb::Client::make(adb, kPort);
  ASSERT_NE(client, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  auto st = client->startServer();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(st.ok()) << st.error;
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(Signals, InterruptedCallsAreResumed) {
  static volatile sig_atomic_t ticks = 0;
  struct sigaction sa {};
  sa.sa_handler = [](int) { ticks = ticks + 1; };
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGALRM, &sa, &old), 0);
  itimerval every{{0, 300}, {0, 300}};
  ::setitimer(ITIMER_REAL, &every, nullptr);

  CarFixture car = CarFixture::fromJson(kPort, R"({"shell_chunk_bytes": 4000,
    "shell_chunk_delay_ms": 1, "devices": [{"serial": "A1f",
    "shell_replies": {"cat /x": {"text": "0123456789", "repeat": 100000}}}]})");
  car.exportEnv();
  auto client = carClient();  // the first request starts the server
  for (int i = 0; i < 3; ++i) {
    auto out = client->shell("A1f", "cat", {"/x"});
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(out.value->size(), 1000000u);
  }
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &old, nullptr);
  EXPECT_GT(ticks, 10);
}

TEST(Sockets, APeerThatWentAwayIsAFailureNotASignal) {
  int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(lfd, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  std::string err;
  auto s = os::connectTcp("127.0.0.1", ntohs(a.sin_port), &err);
  ASSERT_TRUE(s) << err;
  ::close(::accept(lfd, nullptr, nullptr));
  ::close(lfd);
  std::string block(1 << 20, 'x');
  bool failed = false;
  for (int i = 0; i < 20 && !failed; ++i) failed = !os::sendAll(*s, block, &err);
  EXPECT_TRUE(failed);
  std::string out;
  EXPECT_FALSE(os::recvExact(*s, 4, &out, &err));
}

}  // namespace
