// The simulated ADB server: listens on a loopback port and answers one
// connection at a time with the car's replies.
#pragma once

#include <memory>
#include <string>

#include "car.h"
#include "os/socket.h"
#include "platform.h"

namespace carsim {

struct ServerFiles {
  std::string log;            // one line per request, may be empty
  std::string state;          // final state JSON, may be empty
  std::string pidfile;        // may be empty
  std::string connections;    // one line per connection taken, may be empty
  int idleExitSeconds = 900;  // quit after this long without a connection; 0: never
  bool ipv4Only = false;      // 127.0.0.1 alone, as Debian's adb server listens
};

class Server {
 public:
  Server(Car car, int port, ServerFiles files);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port; false with the reason in *error.
  bool listen(std::string* error);
  // Serves until host:kill or a stop request; writes the final state.
  void run();

 private:
  // Answers one connection; true when it is to be closed with a reset.
  bool serve(const os::Socket& fd);
  void log(const std::string& request);
  void logConnection(const os::Socket& c);
  void writeState();

  Car car_;
  int port_;
  ServerFiles files_;
  os::Socket listeners_[2];  // IPv4 and, unless told not to and where there is one, IPv6 loopback
  std::unique_ptr<sys::AppendLog> log_;
  std::unique_ptr<sys::AppendLog> connectionLog_;
  bool stop_ = false;
  int idleExitSeconds_;
  std::vector<long> faultSeen_, faultHits_;
};

// Replaces "{port}" in path.
std::string withPort(std::string path, int port);

}  // namespace carsim
