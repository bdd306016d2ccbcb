// The simulated ADB server: listens on a loopback port and answers one
// connection at a time with the car's replies.
#pragma once

#include <string>

#include "car.h"

namespace carsim {

struct ServerFiles {
  std::string log;            // one line per request, may be empty
  std::string state;          // final state JSON, may be empty
  std::string pidfile;        // may be empty
  int idleExitSeconds = 900;  // quit after this long without a connection; 0: never
};

class Server {
 public:
  Server(Car car, int port, ServerFiles files);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port; false with the reason in *error.
  bool listen(std::string* error);
  // Serves until host:kill or SIGTERM/SIGINT; writes the final state.
  void run();

 private:
  // Answers one connection; true when it is to be closed with a reset.
  bool serve(int fd);
  void log(const std::string& request);
  void writeState();

  Car car_;
  int port_;
  ServerFiles files_;
  int listenFds_[2] = {-1, -1};
  int logFd_ = -1;
  bool stop_ = false;
  int idleExitSeconds_;
  std::vector<long> faultSeen_, faultHits_;
};

// Replaces "{port}" in path.
std::string withPort(std::string path, int port);

}  // namespace carsim
