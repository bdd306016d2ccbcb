// carsim: stands in for the adb executable and its server, with a scripted
// car behind it. See README.md for the command line, environment and scenario.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "os/process.h"
#include "os/self_path.h"
#include "os/socket.h"
#include "platform.h"
#include "server.h"

namespace {

namespace sys = carsim::sys;

// The command line of the server that "start-server" starts: this program
// again, detached.
constexpr const char* kDetachedCommand = "server-detached";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int usage() {
  std::fprintf(stderr,
               "usage: carsim -L tcp:localhost:PORT start-server|server|kill-server\n"
               "       carsim -P PORT start-server|server|kill-server\n");
  return 2;
}

bool parsePort(const std::string& spec, int* port) {
  std::string s = spec;
  for (const char* prefix : {"tcp:localhost:", "tcp:127.0.0.1:", "tcp:"}) {
    if (s.rfind(prefix, 0) == 0) {
      s = s.substr(std::strlen(prefix));
      break;
    }
  }
  char* end = nullptr;
  long p = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || p <= 0 || p > 65535) return false;
  *port = static_cast<int>(p);
  return true;
}

std::unique_ptr<carsim::Server> makeServer(int port, std::string* error) {
  auto scenario = carsim::loadScenario(env("CARSIM_SCENARIO"), error);
  if (!scenario) return nullptr;
  carsim::ServerFiles files{carsim::withPort(env("CARSIM_LOG"), port),
                            carsim::withPort(env("CARSIM_STATE"), port),
                            carsim::withPort(env("CARSIM_PIDFILE"), port),
                            carsim::withPort(env("CARSIM_CONNECTIONS"), port)};
  if (!env("CARSIM_IDLE_EXIT_S").empty())
    files.idleExitSeconds = std::atoi(env("CARSIM_IDLE_EXIT_S").c_str());
  const std::string listen = env("CARSIM_LISTEN");
  if (listen != "" && listen != "both" && listen != "ipv4") {
    if (error) *error = "CARSIM_LISTEN must be ipv4 or both: " + listen;
    return nullptr;
  }
  files.ipv4Only = listen == "ipv4";
  auto server =
      std::make_unique<carsim::Server>(carsim::Car(std::move(*scenario)), port, std::move(files));
  if (!server->listen(error)) return nullptr;
  return server;
}

// The IPv4 loopback address, as adb itself asks.
std::optional<os::Socket> connectLoopback(int port) {
  return os::connectTcp("127.0.0.1", port, nullptr);
}

int killServer(int port) {
  std::optional<os::Socket> server = connectLoopback(port);
  if (!server) {
    std::fprintf(stderr, "carsim: no server on port %d\n", port);
    return 1;
  }
  const bool sent = os::sendAll(*server, "0009host:kill", nullptr);
  char buf[4];
  if (sent) (void)os::recvSome(*server, buf, sizeof buf, nullptr);
  return sent ? 0 : 1;
}

// The server holds none of the starter's handles, so whoever collects the
// starter's output sees its end as soon as the starter exits.
int startServer(int port) {
  if (connectLoopback(port)) return 0;
  const std::optional<std::string> self = os::selfExecutablePath();
  if (!self) {
    std::fprintf(stderr, "carsim: cannot find this program\n");
    return 1;
  }
  const os::DetachedOutcome start =
      os::startDetached(*self, {"-P", std::to_string(port), kDetachedCommand});
  if (!start.started) {
    std::fprintf(stderr, "carsim: %s\n", start.error.c_str());
    return 1;
  }
  if (start.output != "OK") {
    std::fprintf(stderr, "carsim: server did not start: %s\n", start.output.c_str());
    return 1;
  }
  std::printf("* daemon started successfully\n");
  return 0;
}

// The detached side: says "OK" once it listens, or why it cannot.
int serveDetached(int port) {
  std::string error;
  auto server = makeServer(port, &error);
  sys::answerStarter(server ? "OK" : error);
  if (!server) return 1;
  server->run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 5037;
  std::string command;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-L" || a == "-P") && i + 1 < argc) {
      if (!parsePort(argv[++i], &port)) return usage();
    } else if (command.empty()) {
      command = a;
    } else {
      return usage();
    }
  }
  if (command == "start-server") return startServer(port);
  if (command == "kill-server") return killServer(port);
  if (command == kDetachedCommand) return serveDetached(port);
  if (command == "server") {
    std::string error;
    auto server = makeServer(port, &error);
    if (!server) {
      std::fprintf(stderr, "carsim: %s\n", error.c_str());
      return 1;
    }
    server->run();
    return 0;
  }
  return usage();
}
