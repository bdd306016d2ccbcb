// The framing of the ADB host protocol on one connection: requests as four
// lower-case hex digits of length plus text, four-byte statuses, and
// length-prefixed reply texts.
#pragma once

#include <string>
#include <string_view>

#include "adb/client.h"
#include "os/socket.h"

namespace adb::wire {

// "host:version" -> "000chost:version"; fails for a request of 64 KiB or more.
Result<std::string> frame(std::string_view request);

// Four hex digits (either case) as a length; nullopt for anything else.
std::optional<size_t> parseLength(std::string_view hex4);

// The server's answer to one request.
struct Answer {
  bool failed = false;  // "FAIL" was answered; message holds the server's text
  std::string message;
};

class Connection {
 public:
  explicit Connection(os::Socket socket) : socket_(std::move(socket)) {}

  Status send(std::string_view request);
  // The four-byte status; anything but "FAIL" counts as success.
  Result<Answer> readAnswer();
  // Sends a request and reads its answer; a FAIL becomes a failure that
  // carries the server's message.
  Status request(std::string_view request);
  Result<std::string> readText();  // four hex digits, then that many bytes
  // Everything up to the server's close; more than `limit` bytes fails.
  Result<std::string> readToEnd(size_t limit);

 private:
  os::Socket socket_;
};

// Error text of a FAIL answer; callers look for words in it.
std::string failText(std::string_view request, std::string_view message);

}  // namespace adb::wire
