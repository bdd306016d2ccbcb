#include "ipv6_decoy.h"

#include <chrono>
#include <optional>

#include "os/listen.h"

namespace vmxtest {

namespace {
constexpr int kSettleMs = 200;
}  // namespace

Ipv6Decoy::Ipv6Decoy(int port) {
  std::optional<os::Socket> l = os::listenLoopback(os::IpFamily::v6, port, &error_);
  if (!l) return;
  listener_ = std::move(*l);
  taking_ = std::thread([this] {
    while (!stopping_) takeWaiting(50);
  });
}

Ipv6Decoy::~Ipv6Decoy() {
  stopping_ = true;
  if (taking_.joinable()) taking_.join();
}

void Ipv6Decoy::takeWaiting(int timeoutMs) {
  // Closed at once: whatever was sent is never answered.
  while (std::optional<os::Socket> c = os::acceptWithin({&listener_, 1}, timeoutMs)) {
    ++count_;
    timeoutMs = 0;
  }
}

bool Ipv6Decoy::waitForConnections(int n, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (count_ < n && listener_.valid() && std::chrono::steady_clock::now() < deadline)
    takeWaiting(20);
  return count_ >= n;
}

int Ipv6Decoy::connections() {
  // A connection is made once the system has it queued, taken or not; under
  // Wine the listener hears of it a little after the client's connect ends.
  if (listener_.valid()) takeWaiting(kSettleMs);
  return count_;
}

}  // namespace vmxtest
