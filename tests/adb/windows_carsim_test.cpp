// carsim.exe as the program meets adb.exe: "start-server" returns once a
// detached server listens and holds none of the caller's pipe, the server
// answers on loopback, "kill-server" ends it, and a server that cannot
// start says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "os/process.h"
#include "os/socket.h"
#include "windows_support.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 51038;

std::string carsim() {
  return vmxtest::programFolder() + "carsim.exe";
}

bool listening() {
  std::string error;
  return os::connectTcp("127.0.0.1", kPort, &error).has_value();
}

TEST(WindowsCarsim, StartServerReturnsOnceListeningAndKillServerEndsIt) {
  _putenv_s("CARSIM_SCENARIO", "");
  ASSERT_FALSE(listening()) << "something already listens on " << kPort;
  auto started = std::chrono::steady_clock::now();
  os::ProcessOutcome out =
      os::runAndCollect(carsim(), {"-L", "tcp:localhost:" + std::to_string(kPort), "start-server"},
                        vmxtest::programFolder());
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(out.exitStatus, 0) << out.output;
  // Text-mode output, as a Windows adb.exe writes it.
  EXPECT_EQ(out.output, "* daemon started successfully\r\n");
  // The detached server keeps no copy of our pipe: collecting ended with
  // the starter, long before the server's idle limit.
  EXPECT_LT(took, 5s);

  std::string error;
  auto s = os::connectTcp("127.0.0.1", kPort, &error);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(os::sendAll(*s, "000chost:version", &error)) << error;
  std::string reply;
  ASSERT_TRUE(os::recvToEnd(*s, &reply, &error)) << error;
  EXPECT_EQ(reply.substr(0, 4), "OKAY") << reply;

  // A second start finds it running.
  out = os::runAndCollect(carsim(), {"-P", std::to_string(kPort), "start-server"}, "");
  EXPECT_EQ(out.exitStatus, 0);

  out = os::runAndCollect(carsim(), {"-P", std::to_string(kPort), "kill-server"}, "");
  EXPECT_EQ(out.exitStatus, 0) << out.output;
  for (int i = 0; i < 100 && listening(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(listening());
  out = os::runAndCollect(carsim(), {"-P", std::to_string(kPort), "kill-server"}, "");
  EXPECT_EQ(out.exitStatus, 1);
}

TEST(WindowsCarsim, AServerThatCannotStartSaysWhy) {
  _putenv_s("CARSIM_SCENARIO", "C:\\no\\such\\scenario.json");
  os::ProcessOutcome out =
      os::runAndCollect(carsim(), {"-P", std::to_string(kPort), "start-server"}, "");
  _putenv_s("CARSIM_SCENARIO", "");
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_NE(out.output.find("server did not start: cannot read scenario"), std::string::npos)
      << out.output;
  EXPECT_FALSE(listening());
}

}  // namespace
