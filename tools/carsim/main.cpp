// carsim: stands in for the adb executable and its server, with a scripted
// car behind it. See README.md for the command line, environment and scenario.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "server.h"

namespace {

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

// Some server answers on the port.
int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
                            carsim::withPort(env("CARSIM_PIDFILE"), port)};
  if (!env("CARSIM_IDLE_EXIT_S").empty())
    files.idleExitSeconds = std::atoi(env("CARSIM_IDLE_EXIT_S").c_str());
  auto server =
      std::make_unique<carsim::Server>(carsim::Car(std::move(*scenario)), port, std::move(files));
  if (!server->listen(error)) return nullptr;
  return server;
}

int killServer(int port) {
  int fd = connectLoopback(port);
  if (fd < 0) {
    std::fprintf(stderr, "carsim: no server on port %d\n", port);
    return 1;
  }
  const char req[] = "0009host:kill";
  ssize_t w = ::send(fd, req, sizeof req - 1, MSG_NOSIGNAL);
  char buf[4];
  if (w > 0) (void)::recv(fd, buf, sizeof buf, 0);
  ::close(fd);
  return w > 0 ? 0 : 1;
}

int startServer(int port) {
  int probe = connectLoopback(port);
  if (probe >= 0) {
    ::close(probe);
    return 0;
  }
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    std::perror("carsim: pipe");
    return 1;
  }
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("carsim: fork");
    return 1;
  }
  if (pid == 0) {
    ::close(ready[0]);
    ::setsid();
    std::string error;
    auto server = makeServer(port, &error);
    // Leave the starter's pipes before saying anything, so whoever collects
    // the starter's output sees its end as soon as the starter exits.
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (null > 2) ::close(null);
    }
    std::string msg = server ? "OK" : error;
    (void)!::write(ready[1], msg.data(), msg.size());
    ::close(ready[1]);
    if (!server) ::_exit(1);
    server->run();
    server.reset();
    ::_exit(0);
  }
  ::close(ready[1]);
  std::string msg;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    msg.append(buf, static_cast<size_t>(n));
  }
  ::close(ready[0]);
  if (msg == "OK") {
    std::printf("* daemon started successfully\n");
    return 0;
  }
  std::fprintf(stderr, "carsim: server did not start: %s\n", msg.c_str());
  return 1;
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
