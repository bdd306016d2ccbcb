#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "loopback_listener.h"

namespace vmx {

LoopbackListener::LoopbackListener() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  socket_ = fd;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  request_ = std::async(std::launch::async, [fd] {
    int c = accept(fd, nullptr, nullptr);
    if (c < 0) return std::string();
    char buf[64];
    ssize_t n = read(c, buf, sizeof buf);
    close(c);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  });
}

LoopbackListener::~LoopbackListener() {
  shutdown(int(socket_), SHUT_RDWR);
  close(int(socket_));
}

std::string LoopbackListener::request() {
  using namespace std::chrono_literals;
  return request_.wait_for(3s) == std::future_status::ready ? request_.get() : "";
}

}  // namespace vmx
