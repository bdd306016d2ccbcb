// Winsock client sockets against a loopback listener in this process: the
// peer's pieces are gathered, a short stream is a failure, a refused port
// says so.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <thread>

#include "os/socket.h"

namespace {

// A loopback listener on a free port that serves one connection with fn.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
  }
  ~Listener() {
    if (thread_.joinable()) thread_.join();
    closesocket(fd_);
  }
  int port() const { return port_; }
  template <class Fn>
  void serveOnce(Fn fn) {
    thread_ = std::thread([this, fn] {
      SOCKET c = accept(fd_, nullptr, nullptr);
      fn(c);
      closesocket(c);
    });
  }

 private:
  SOCKET fd_;
  int port_ = 0;
  std::thread thread_;
};

// Winsock for the listener side; the code under test starts its own.
struct WinsockOn {
  WinsockOn() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  }
  ~WinsockOn() { WSACleanup(); }
};

TEST(WindowsSocket, PiecesAreGatheredBothWays) {
  WinsockOn wsa;
  Listener l;
  std::string received;
  const std::string big(3 * 1024 * 1024 + 7, 'q');
  l.serveOnce([&](SOCKET c) {
    // The request arrives whole however the client wrote it.
    char buf[65536];
    while (received.size() < big.size()) {
      int n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      received.append(buf, n);
    }
    // Answer in small pieces with pauses, then close.
    for (const char* piece : {"OK", "AY00", "0c", "hello ", "world!", "tail"}) {
      send(c, piece, static_cast<int>(strlen(piece)), 0);
      Sleep(20);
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

TEST(WindowsSocket, ShortStreamAndRefusedPortAreFailures) {
  WinsockOn wsa;
  Listener l;
  l.serveOnce([](SOCKET c) { send(c, "OK", 2, 0); });
  std::string error;
  auto s = os::connectTcp("localhost", l.port(), &error);
  ASSERT_TRUE(s) << error;
  std::string out;
  EXPECT_FALSE(os::recvExact(*s, 4, &out, &error));
  EXPECT_EQ(error, "connection closed after 2 of 4 bytes");

  int closedPort = 0;
  {
    Listener gone;
    closedPort = gone.port();
  }
  error.clear();
  EXPECT_FALSE(os::connectTcp("127.0.0.1", closedPort, &error));
  EXPECT_NE(error.find("connect 127.0.0.1:" + std::to_string(closedPort)), std::string::npos)
      << error;
}

}  // namespace
