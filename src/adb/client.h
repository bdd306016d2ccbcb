// Client of an ADB server over the host protocol (one TCP connection per
// operation, one connection attempt each while the server runs). It knows nothing of cars or of the
// rest of the program.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {
class Socket;
}

namespace adb {

namespace wire {
class Connection;
}

// Result of an operation: a value, or the error text of why there is none.
template <class T>
struct Result {
  std::optional<T> value;
  std::string error;

  bool ok() const { return value.has_value(); }
  static Result success(T v) { return Result{std::move(v), {}}; }
  static Result failure(std::string e) { return Result{std::nullopt, std::move(e)}; }
};

struct Done {};
using Status = Result<Done>;

// Only online lets the program talk to a device. connecting and authorizing
// are passing states; noPermissions means this user may not open the USB
// device (the system's device rules do not allow it).
enum class DeviceState {
  online,
  offline,
  recovery,
  unauthorized,
  disconnected,
  connecting,
  authorizing,
  noPermissions
};

// The longest shell output taken. The largest honest replies are a package
// dump (well under a megabyte) and a screen's package list, of which no more
// than 20,000 names are believed: at most 20,000 lines of "package:" and a
// name of up to 255 bytes, about 5.3 MB. Anything longer is refused rather
// than held in memory.
inline constexpr size_t kShellReplyLimit = size_t{8} << 20;

struct DeviceEntry {
  std::string serial;
  std::string state;
  std::map<std::string, std::string> attributes;  // "usb", "product", ...
};

class Client {
 public:
  // Binds "localhost:PORT" to the adb executable at adbPath: the name the
  // user sees and adb is given; the connections go to the loopback address. Fails (nullptr,
  // reason in *error) when that path is missing, not a regular file or not
  // executable. Opens no connection and starts no process.
  static std::unique_ptr<Client> make(std::string adbPath, int port, std::string* error = nullptr);

  const std::string& adbPath() const { return adbPath_; }
  int port() const { return port_; }
  std::string address() const;  // "localhost:PORT"

  // Runs `adbPath -L tcp:localhost:PORT start-server` directly (no shell) and
  // waits for it; fails unless it exits 0. The error carries its output.
  Status startServer() const;

  // Sends "host:kill" and closes without reading.
  Status kill() const;

  // "host:version", e.g. reply "0029" gives 41.
  Result<int> version() const;

  // "host:devices-l", parsed whole however long the reply.
  Result<std::vector<DeviceEntry>> devices() const;

  // "host-serial:SERIAL:get-state". The server answers with the state text
  // only for some states and FAILs for the others; those FAILs are states
  // too (stateOfRefusal). Any other FAIL fails the query.
  Result<DeviceState> state(std::string_view serial) const;

  // "host:transport:SERIAL" then "shell:LINE"; everything until the device
  // side closes. The line is built by shellCommandLine. Output longer than
  // shellReplyLimit() fails the command.
  Result<std::string> shell(std::string_view serial, std::string_view program,
                            const std::vector<std::string>& args) const;

  size_t shellReplyLimit() const { return shellReplyLimit_; }
  void setShellReplyLimit(size_t bytes) { shellReplyLimit_ = bytes; }

  // From now on a connection is used only when what listens on the port is
  // this user's own server run from adbPath (os::listenerIsOwn); otherwise
  // the operation fails before anything is sent. Any account may listen on
  // a free port first and answer as a server would. Checked on the first
  // connection and again on the first after each start or kill of the
  // server: reading the system's socket tables takes milliseconds where
  // many connections linger, more than a request itself.
  void requireOwnServer() { ownServerOnly_ = true; }

 private:
  Client(std::string adbPath, int port) : adbPath_(std::move(adbPath)), port_(port) {}

  // Connects to the server at the loopback address (127.0.0.1; ::1 only
  // where there is no IPv4 loopback); when nothing listens there, starts the
  // server once and tries again.
  Result<wire::Connection> connect() const;
  // One request whose reply is a length-prefixed text.
  Result<std::string> hostText(std::string_view request) const;
  // The connection, if ownServerOnly_ allows it.
  Result<wire::Connection> vouchedFor(os::Socket socket) const;

  std::string adbPath_;
  int port_;
  size_t shellReplyLimit_ = kShellReplyLimit;
  bool ownServerOnly_ = false;
  // The listener was found own and the server neither started nor killed since.
  mutable std::atomic<bool> vouched_{false};
};

// The command line a shell request carries: the program, then the arguments,
// joined by single blanks. Fails before anything is sent when the program is
// empty or blank, or when the program or an argument holds a character other
// than letters, digits and ._-:/=+,@% (a double quote, a blank or any other
// character the device's shell would interpret).
Result<std::string> shellCommandLine(std::string_view program,
                                     const std::vector<std::string>& args);

// Pure parsers of server replies (exposed for tests).
Result<int> parseVersion(std::string_view text);
Result<std::vector<DeviceEntry>> parseDeviceList(std::string_view text);
Result<DeviceState> parseState(std::string_view text);
// The state a get-state FAIL message stands for: "device offline", "device
// still connecting", "device still authorizing", one that mentions
// "unauthorized", the server's "insufficient permissions for device..."
// text, or "device 'SERIAL' not found" and "device not found" (disconnected);
// nullopt for any other message.
std::optional<DeviceState> stateOfRefusal(std::string_view message);

}  // namespace adb
