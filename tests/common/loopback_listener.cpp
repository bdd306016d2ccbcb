#include "loopback_listener.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "os/listen.h"

namespace vmxtest {

LoopbackListener::LoopbackListener() {
  std::string error;
  std::optional<os::Socket> l = os::listenLoopback(os::IpFamily::v4, 0, &error);
  if (!l) {
    std::fprintf(stderr, "loopback listener: %s\n", error.c_str());
    std::abort();
  }
  listener_ = std::move(*l);
  port_ = os::localPort(listener_);
}

LoopbackListener::~LoopbackListener() {
  stopping_ = true;
  if (serving_.joinable()) serving_.join();
}

void LoopbackListener::serveOnce(std::function<void(Peer&)> fn) {
  serving_ = std::thread([this, fn = std::move(fn)] {
    // Short waits: the listener's end is seen within one of them.
    while (!stopping_) {
      if (std::optional<os::Socket> c = os::acceptWithin({&listener_, 1}, 50)) {
        Peer peer(std::move(*c));
        fn(peer);
        return;
      }
    }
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
