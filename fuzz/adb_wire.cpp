// The host protocol's framing as the server's bytes arrive on a connection:
// a status, a length-prefixed text, and output read to the server's close.
#include <sys/socket.h>
#include <unistd.h>

#include "adb/wire.h"
#include "support.h"

namespace {

std::optional<std::string> expectedText(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const auto n = adb::wire::parseLength(bytes.substr(0, 4));
  if (!n || bytes.size() - 4 < *n) return std::nullopt;
  return std::string(bytes.substr(4, *n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The socket buffer holds the whole reply, so nothing waits on a writer.
  if (size > 64 * 1024) return 0;
  const std::string_view bytes = fuzz::asText(data, size);

  // Lengths: exactly four hex digits, and framing gives them back.
  if (size >= 4) {
    const auto n = adb::wire::parseLength(bytes.substr(0, 4));
    if (n) fuzz::require(*n <= 0xffff, "a length past four digits", bytes.substr(0, 4));
  }
  const auto framed = adb::wire::frame(bytes);
  fuzz::require(framed.ok() && adb::wire::parseLength(framed.value->substr(0, 4)) == size &&
                    framed.value->substr(4) == bytes,
                "a request framed wrongly", bytes);

  int fds[2];
  fuzz::require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "socketpair");
  os::Socket server(fds[1]);
  adb::wire::Connection conn{os::Socket(fds[0])};
  fuzz::require(::write(fds[1], data, size) == ssize_t(size), "short write");
  ::shutdown(fds[1], SHUT_WR);

  // A request: OKAY (any status but FAIL) succeeds, FAIL carries its text.
  const auto st = conn.request("host:version");
  const bool fail = bytes.substr(0, 4) == "FAIL";
  if (size < 4) {
    fuzz::require(!st.ok(), "a request answered by a short status", bytes);
    return 0;
  }
  fuzz::require(st.ok() == !fail, "a FAIL taken for success or the reverse", bytes);
  const std::string_view rest = bytes.substr(4);
  if (fail) {
    const auto message = expectedText(rest);
    if (message) {
      fuzz::require(st.error == adb::wire::failText("host:version", *message),
                    "a FAIL message changed", bytes);
    }
    return 0;
  }

  // A text: exactly the announced bytes, or a failure; the rest read to the
  // end is exactly what the server sent after it.
  const auto text = conn.readText();
  const auto expected = expectedText(rest);
  fuzz::require(text.ok() == expected.has_value(), "a text read despite its framing", bytes);
  if (!text.ok()) return 0;
  fuzz::require(*text.value == *expected, "a text read as other bytes", bytes);
  // A small cap, so that inputs reach both sides of it.
  constexpr size_t kLimit = 64;
  const std::string_view sent = rest.substr(4 + expected->size());
  const auto tail = conn.readToEnd(kLimit);
  fuzz::require(tail.ok() == (sent.size() <= kLimit), "a reply cap not kept", bytes);
  fuzz::require(!tail.ok() || *tail.value == sent, "output to the end lost or changed", bytes);
  return 0;
}
