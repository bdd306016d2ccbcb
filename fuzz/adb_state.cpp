// The device-state query through the real client against a loopback server
// that answers with the fuzzer's bytes. A device is online only when the
// server said so in the one way it does.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "adb/client.h"
#include "support.h"

namespace {

// Serves one reply per connection: reads the framed request, writes the
// reply, then closes.
class ReplyServer {
 public:
  ReplyServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    fuzz::require(listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
                      ::listen(listener_, 16) == 0 &&
                      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0,
                  "loopback listener");
    port_ = ntohs(a.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  int port() const { return port_; }

  void setReply(std::string_view reply) {
    std::lock_guard lock(mu_);
    reply_ = reply;
  }
  std::string lastRequest() {
    std::lock_guard lock(mu_);
    return request_;
  }

 private:
  void serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      char head[4];
      std::string request;
      if (readExact(fd, head, 4)) {
        const size_t n = std::stoul(std::string(head, 4), nullptr, 16);
        request.resize(n);
        if (!readExact(fd, request.data(), n)) request.clear();
      }
      std::string reply;
      {
        std::lock_guard lock(mu_);
        request_ = request;
        reply = reply_;
      }
      size_t done = 0;
      while (done < reply.size()) {
        const ssize_t w = ::send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (w <= 0) break;
        done += size_t(w);
      }
      ::close(fd);
    }
  }

  static bool readExact(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::read(fd, buf + got, n - got);
      if (r <= 0) return false;
      got += size_t(r);
    }
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::string reply_;
  std::string request_;
};

std::optional<std::string> framedText(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  size_t n = 0;
  for (char c : bytes.substr(0, 4)) {
    const int d = (c >= '0' && c <= '9')   ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : -1;
    if (d < 0) return std::nullopt;
    n = n * 16 + size_t(d);
  }
  if (bytes.size() - 4 < n) return std::nullopt;
  return std::string(bytes.substr(4, n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReplyServer server;
  // Nothing runs when the server seems absent: "true" stands in for adb.
  static auto client = adb::Client::make("/bin/true", server.port());
  if (size > 60000) return 0;
  const std::string_view reply = fuzz::asText(data, size);
  server.setReply(reply);

  const auto state = client->state("LI8155A0001f");
  fuzz::require(server.lastRequest() == "host-serial:LI8155A0001f:get-state",
                "another request sent", server.lastRequest());
  if (!state.ok()) {
    fuzz::require(!state.error.empty(), "a failed query without a reason", reply);
    return 0;
  }
  const bool fail = reply.substr(0, 4) == "FAIL";
  const auto text = framedText(reply.substr(std::min<size_t>(4, size)));
  fuzz::require(size >= 4 && text.has_value(), "a state from a reply cut short", reply);
  switch (*state.value) {
    case adb::DeviceState::online:
      fuzz::require(!fail && *text == "device", "online without the server's \"device\"", reply);
      break;
    case adb::DeviceState::unauthorized:
      fuzz::require(
          fail ? text->find("unauthorized") != std::string::npos : *text == "unauthorized",
          "unauthorized without the server saying so", reply);
      break;
    case adb::DeviceState::disconnected:
      // An empty state text, or the server saying it does not hold the device.
      fuzz::require(fail ? *text == "device not found" ||
                               (text->rfind("device '", 0) == 0 && text->size() > 19 &&
                                text->substr(text->size() - 11) == "' not found")
                         : text->empty(),
                    "disconnected without the server saying so", reply);
      break;
    case adb::DeviceState::offline:
    case adb::DeviceState::recovery:
      // Waiting goes on for these; a FAIL may name them (an offline device).
      fuzz::require(fail || *text == "offline" || *text == "recovery",
                    "a state the server did not name", reply);
      break;
    default:
      fuzz::require(fail || !text->empty(), "a state the server did not name", reply);
      break;
  }
  return 0;
}
