#include "loopback_listener.h"

#include <chrono>
#include <memory>
#include <utility>

namespace vmxtest {

LoopbackListener::LoopbackListener() {
  listener_ = loopback::listenOnFreePort(&port_);
}

LoopbackListener::~LoopbackListener() {
  loopback::closeListener(listener_);
  if (serving_.joinable()) serving_.join();
}

void LoopbackListener::serveOnce(std::function<void(Peer&)> fn) {
  serving_ = std::thread([listener = listener_, fn = std::move(fn)] {
    const loopback::Sock c = loopback::acceptOne(listener);
    if (c == loopback::kNoSock) return;
    Peer peer(c);
    fn(peer);
    loopback::close(c);
  });
}

void LoopbackListener::keepFirstRequest() {
  auto first = std::make_shared<std::promise<std::string>>();
  request_ = first->get_future();
  serveOnce([first](Peer& peer) {
    char buf[64];
    const long n = peer.receive(buf, sizeof buf);
    first->set_value(n > 0 ? std::string(buf, size_t(n)) : std::string());
  });
}

std::string LoopbackListener::request() {
  using namespace std::chrono_literals;
  return request_.wait_for(3s) == std::future_status::ready ? request_.get() : "";
}

}  // namespace vmxtest
