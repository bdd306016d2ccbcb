#include <winsock2.h>

#include <chrono>

#include "loopback_listener.h"

namespace vmx {

LoopbackListener::LoopbackListener() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  socket_ = std::intptr_t(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(s, 4);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  request_ = std::async(std::launch::async, [s] {
    SOCKET c = accept(s, nullptr, nullptr);
    if (c == INVALID_SOCKET) return std::string();
    char buf[64];
    int n = recv(c, buf, sizeof buf, 0);
    closesocket(c);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  });
}

LoopbackListener::~LoopbackListener() {
  closesocket(SOCKET(socket_));
  if (request_.valid()) request_.wait();
  WSACleanup();
}

std::string LoopbackListener::request() {
  using namespace std::chrono_literals;
  return request_.wait_for(3s) == std::future_status::ready ? request_.get() : "";
}

}  // namespace vmx
