// Another user's server on a loopback port (tests/common/stranger_server.py
// run as a throwaway user id through setpriv): Linux, run by root. Ended
// with the object.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vmxtest {

class StrangerServer {
 public:
  // A user id no account of this machine has.
  static constexpr int kUid = 47213;

  // Why it cannot run here; empty when it can.
  static std::string unavailable() {
    if (::geteuid() != 0) return "needs root to run a listener as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) return "no /usr/bin/setpriv";
    if (::access("/usr/bin/python3", X_OK) != 0) return "no /usr/bin/python3";
    if (!std::getenv("VMX_SOURCE_DIR")) return "VMX_SOURCE_DIR is not set";
    return "";
  }

  // Listens on port (0: a free one) once started() is true.
  StrangerServer(int port, const std::string& logPath) : log_(logPath) {
    const std::string script =
        std::string(std::getenv("VMX_SOURCE_DIR")) + "/tests/common/stranger_server.py";
    const std::string uid = std::to_string(kUid);
    std::vector<std::string> args = {"/usr/bin/setpriv",  "--reuid=" + uid,   "--regid=" + uid,
                                     "--clear-groups",    "/usr/bin/python3", script,
                                     std::to_string(port)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; pid_ > 0 && i < 100 && port_ == 0; ++i) {
      for (const std::string& l : lines())
        if (l.rfind("port ", 0) == 0) port_ = std::atoi(l.c_str() + 5);
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~StrangerServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  StrangerServer(const StrangerServer&) = delete;
  StrangerServer& operator=(const StrangerServer&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }

  // What it printed: "port N", then "connection" and "request TEXT" lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l.rfind("request ", 0) == 0) out.push_back(l.substr(8));
    return out;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace vmxtest
