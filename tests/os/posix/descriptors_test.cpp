// The system layer's descriptors stay out of the programs it starts (a
// helper left running must not hold a pipe or connection open), made the
// way every POSIX host takes.
#include "os/posix/descriptors.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "os/listen.h"
#include "os/process.h"
#include "os/socket.h"

namespace {

int fdOf(const os::Socket& s) {
  return static_cast<int>(s.handle());
}

TEST(Descriptors, NoneReachAStartedProgram) {
  std::optional<os::Pipe> blocking = os::openPipe(false);
  std::optional<os::Pipe> nonBlocking = os::openPipe(true);
  ASSERT_TRUE(blocking && nonBlocking);
  std::optional<os::Socket> listener = os::listenLoopback(os::IpFamily::v4, 0, nullptr);
  ASSERT_TRUE(listener);
  std::optional<os::Socket> client = os::connectTcp("127.0.0.1", os::localPort(*listener), nullptr);
  ASSERT_TRUE(client);
  std::optional<os::Socket> server = os::acceptWithin({&*listener, 1}, 5000);
  ASSERT_TRUE(server);

  const std::vector<int> ours = {blocking->read.get(),
                                 blocking->write.get(),
                                 nonBlocking->read.get(),
                                 nonBlocking->write.get(),
                                 fdOf(*listener),
                                 fdOf(*client),
                                 fdOf(*server)};
  std::string script = "for fd in";
  for (int fd : ours) script += " " + std::to_string(fd);
  // A subshell dies on a redirection from a descriptor that is not open.
  script += "; do if (: <&$fd) 2>/dev/null; then echo \"$fd open\"; fi; done; echo checked";
  const os::ProcessOutcome out = os::runAndCollect("/bin/sh", {"-c", script}, "");
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_EQ(out.output, "checked\n");
}

TEST(Descriptors, NonBlockingPipeSaysSoInsteadOfWaiting) {
  std::optional<os::Pipe> p = os::openPipe(true);
  ASSERT_TRUE(p);
  char b;
  EXPECT_EQ(::read(p->read.get(), &b, 1), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
}

}  // namespace
