// Client sockets against a loopback listener in this process: the peer's
// pieces are gathered, a short stream is a failure, a refused port says so.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "loopback_listener.h"
#include "os/socket.h"

namespace {

using vmxtest::LoopbackListener;

TEST(Socket, PiecesAreGatheredBothWays) {
  LoopbackListener l;
  std::string received;
  const std::string big(3 * 1024 * 1024 + 7, 'q');
  l.serveOnce([&](LoopbackListener::Peer& c) {
    // The request arrives whole however the client wrote it.
    char buf[65536];
    while (received.size() < big.size()) {
      long n = c.receive(buf, sizeof buf);
      if (n <= 0) break;
      received.append(buf, n);
    }
    // Answer in small pieces with pauses, then close.
    for (const char* piece : {"OK", "AY00", "0c", "hello ", "world!", "tail"}) {
      c.send(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::string error;
  auto s = os::connectTcp("127.0.0.1", l.port(), &error);
  ASSERT_TRUE(s) << error;
  ASSERT_TRUE(os::sendAll(*s, big, &error)) << error;
  std::string out;
  ASSERT_TRUE(os::recvExact(*s, 4, &out, &error)) << error;
  EXPECT_EQ(out, "OKAY");
  out.clear();
  ASSERT_TRUE(os::recvExact(*s, 4, &out, &error)) << error;
  EXPECT_EQ(out, "000c");
  out.clear();
  ASSERT_TRUE(os::recvToEnd(*s, &out, &error)) << error;
  EXPECT_EQ(out, "hello world!tail");
  EXPECT_EQ(received.size(), big.size());
}

TEST(Socket, ShortStreamAndRefusedPortAreFailures) {
  LoopbackListener l;
  l.serveOnce([](LoopbackListener::Peer& c) { c.send("OK"); });
  std::string error;
  auto s = os::connectTcp("localhost", l.port(), &error);
  ASSERT_TRUE(s) << error;
  std::string out;
  EXPECT_FALSE(os::recvExact(*s, 4, &out, &error));
  EXPECT_EQ(error, "connection closed after 2 of 4 bytes");

  int closedPort = 0;
  {
    LoopbackListener gone;
    closedPort = gone.port();
  }
  error.clear();
  EXPECT_FALSE(os::connectTcp("127.0.0.1", closedPort, &error));
  EXPECT_NE(error.find("connect 127.0.0.1:" + std::to_string(closedPort)), std::string::npos)
      << error;
}

}  // namespace
