// Wine for a benchmark that runs the Windows program: a prefix of the
// benchmarks' own (made on first use, one benchmark at a time), and a
// wineserver started in the benchmark's private network namespace before
// anything is timed, so that a run pays for the program's start and not for
// Wine's. Wine opens the Windows programs' sockets in its wineserver: a server
// from outside the namespace would bind the ADB ports on the machine's own
// network. Header only: bench folders include it by relative path.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "private_netns.h"

namespace vmxbench {

// Runs a program with no input and its output dropped (a wineserver that
// goes into the background keeps no pipe of ours open); its exit status, or
// -1.
inline int runQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WineHost {
 public:
  // Call only inside a private network namespace.
  WineHost(std::string wine, std::string wineserver, std::string prefix)
      : wine_(std::move(wine)), wineserver_(std::move(wineserver)), prefix_(std::move(prefix)) {
    if (!vmx::testing::inPrivateNetns()) {
      error_ = "Wine runs only in the benchmark's private network namespace";
      return;
    }
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINELOADER", wine_.c_str(), 1);
    setenv("WINESERVER", wineserver_.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::filesystem::create_directories(std::filesystem::path(prefix_).parent_path());
    lock_ = open((prefix_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      // Not ours to end: the server of this prefix is the other benchmark's.
      if (lock_ >= 0) close(lock_);
      lock_ = -1;
      error_ = "another benchmark uses the Wine prefix " + prefix_;
      return;
    }
    if (!std::filesystem::exists(prefix_ + "/.made")) {
      std::error_code ignored;
      std::filesystem::remove_all(prefix_, ignored);
      const int status = runQuietly({wine_, "wineboot", "-i"});
      runQuietly({wineserver_, "-w"});
      if (status != 0) {
        error_ = "Wine could not make its prefix " + prefix_;
        return;
      }
      std::ofstream(prefix_ + "/.made");
    }
    // Persistent: it stays between the runs of one benchmark.
    if (runQuietly({wineserver_, "-p"}) != 0) error_ = "the wineserver did not start";
  }
  ~WineHost() {
    if (lock_ < 0) return;
    runQuietly({wineserver_, "-k"});
    close(lock_);
  }
  WineHost(const WineHost&) = delete;
  WineHost& operator=(const WineHost&) = delete;

  // Empty when Wine is ready.
  const std::string& error() const { return error_; }

  // The shell command that runs a Windows program under this Wine.
  std::string command(const std::string& program) const {
    return "'" + wine_ + "' '" + program + "'";
  }

  // A Linux path as Windows programs under Wine open it.
  static std::string windowsPath(const std::string& path) { return "Z:" + path; }

 private:
  std::string wine_;
  std::string wineserver_;
  std::string prefix_;
  std::string error_;
  int lock_ = -1;
};

}  // namespace vmxbench
