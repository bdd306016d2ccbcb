// The listeners Linux shows on a port, each owned by the user id of its
// socket: this process's, or another account's.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../loopback_owner.h"
#include "os/listen.h"
#include "os/port_owner.h"
#include "stranger_server.h"

namespace {

TEST(PortListeners, OwnListenerAndAnotherUsers) {
  std::string error;
  std::optional<os::Socket> l = os::listenLoopback(os::IpFamily::v4, 0, &error);
  ASSERT_TRUE(l) << error;
  const int port = os::localPort(*l);
  EXPECT_EQ(vmxtest::loopbackOwner(port, "/unused"), os::ListenerOwner::own);
  EXPECT_TRUE(os::listenerIsOwn(port, "/unused", &error)) << error;
  l->reset();
  EXPECT_EQ(vmxtest::loopbackOwner(port, "/unused"), std::nullopt);
  EXPECT_FALSE(os::listenerIsOwn(port, "/unused", &error));
  EXPECT_NE(error.find("no listener of this user's own"), std::string::npos) << error;

  if (const std::string why = vmxtest::StrangerServer::unavailable(); !why.empty())
    GTEST_SKIP() << why;
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("vmx-stranger-" + std::to_string(::getpid()) + ".log"))
                              .string();
  {
    vmxtest::StrangerServer stranger(0, log);
    ASSERT_TRUE(stranger.started()) << ::testing::PrintToString(stranger.lines());
    EXPECT_EQ(vmxtest::loopbackOwner(stranger.port(), "/unused"), os::ListenerOwner::stranger);
    EXPECT_FALSE(os::listenerIsOwn(stranger.port(), "/unused", &error));
    EXPECT_NE(error.find("not this user's own server"), std::string::npos) << error;
  }
  std::filesystem::remove(log);
}

}  // namespace
