// A program running in a detached tmux window of a given size, on a private
// tmux server that the session kills when it goes. For end-to-end tests of
// the real program: send keys, read the screen (text or with colours), wait
// for text, read the exit status.
//
//   TmuxSession t("'" + binary + "'", 160, 48);   // no "exec": the shell
//                                                 // reports how it ended
//   ASSERT_TRUE(t.waitForText("Информация", 10s));
//   t.sendKeys({"C-c"});
//   EXPECT_EQ(t.waitForExit(5s), 0);
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "private_netns.h"

namespace vmx::testing {

class TmuxSession {
 public:
  // `command` is run by the shell inside the window; env entries "NAME=value"
  // are set for it. When it ends, the shell prints its exit status (128+N
  // after signal N) and the terminal's modes, and keeps the window open.
  // (The shell reaps the program: tmux 3.3 itself sometimes never collects
  // the status of a pane whose terminal closed first.)
  TmuxSession(const std::string& command, int width, int height,
              const std::vector<std::string>& env = {})
      : socket_(uniqueSocketName()) {
    std::vector<std::string> args = {"set",
                                     "-g",
                                     "default-terminal",
                                     "tmux-256color",
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "t",
                                     "-x",
                                     std::to_string(width),
                                     "-y",
                                     std::to_string(height)};
    for (const auto& e : env) {
      args.push_back("-e");
      args.push_back(e);
    }
    // Under Wine the console host, a process of its own, gives the terminal
    // its modes back after the program has ended: up to 5 s are allowed for
    // that before the modes are read.
    args.push_back(command + "\nprintf '\\n" + kExitMark + "%s\\n' \"$?\"; " +
                   "for i in $(seq 50); do stty -a | grep -q -e -icanon -e '-echo ' || break; " +
                   "sleep 0.1; done; printf '" + kModesMark +
                   "'; stty -a | tr '\\n' ' '; echo; exec sleep 3600");
    int status = -1;
    tmux(args, &status);
    started_ = status == 0;
    socketPath_ = format("#{socket_path}");
  }

  // The server leaves its socket file behind; it goes too.
  ~TmuxSession() {
    tmux({"kill-server"});
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // The visible window; with escapes, colours as SGR sequences.
  std::string capture(bool escapes = false) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "t"};
    if (escapes) args.push_back("-e");
    return tmux(args);
  }

  std::vector<std::string> lines(bool escapes = false) const {
    return splitLines(capture(escapes));
  }

  // Text as its lines, without their line ends.
  static std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  bool waitForText(const std::string& text, std::chrono::milliseconds timeout,
                   bool escapes = false) const {
    return waitUntil([&] { return capture(escapes).find(text) != std::string::npos; }, timeout);
  }

  // tmux key names: "C-c", "Enter", "Tab", "Escape", "Left", or literal text.
  void sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }

  void resize(int width, int height) const {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  // A tmux format about the pane, e.g. "#{alternate_on}".
  std::string format(const std::string& fmt) const {
    std::string out = tmux({"display-message", "-p", "-t", "t", fmt});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // The shell of the window; the program is its child.
  int panePid() const { return std::atoi(format("#{pane_pid}").c_str()); }
  int programPid() const {
    int shell = panePid();
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    int found = -1;
    while (dirent* e = readdir(proc)) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      size_t close = line.rfind(')');
      if (close == std::string::npos || close + 2 >= line.size()) continue;
      int ppid = std::atoi(line.c_str() + line.find(' ', close + 2) + 1);
      if (ppid == shell && line.find("(sleep)") == std::string::npos) {
        found = std::atoi(e->d_name);
        break;
      }
    }
    closedir(proc);
    return found;
  }

  // The exit status once the program has ended (128+N after signal N);
  // nothing on a time-out.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout) const {
    std::optional<int> status;
    waitUntil(
        [&] {
          std::string text = capture();
          size_t at = text.find(kExitMark);
          if (at == std::string::npos) return false;
          status = std::atoi(text.c_str() + at + std::strlen(kExitMark));
          return true;
        },
        timeout);
    return status;
  }

  // The terminal's modes (`stty -a`) after the program ended; empty before.
  std::string ttyModes() const {
    std::string text = tmux({"capture-pane", "-p", "-J", "-t", "t"});
    size_t at = text.find(kModesMark);
    if (at == std::string::npos) return {};
    size_t end = text.find('\n', at);
    std::string modes = text.substr(at, end == std::string::npos ? end : end - at);
    return modes.find("icanon") != std::string::npos ? modes : std::string();
  }

  template <class Pred>
  static bool waitUntil(Pred pred, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Runs tmux on this session's server; its standard output.
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr) const {
    std::vector<std::string> full = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    return run(full, status);
  }

  // Runs a program (no shell) and collects its standard output.
  static std::string run(const std::vector<std::string>& argv, int* status = nullptr) {
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      execvp(cargv[0], cargv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int st = 0;
    if (pid > 0) waitpid(pid, &st, 0);
    if (status) *status = pid > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
  }

 private:
  static std::string uniqueSocketName() {
    static std::atomic<int> counter{0};
    return "vmxtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }

  static constexpr const char* kExitMark = "vmx-exit:";
  static constexpr const char* kModesMark = "vmx-modes:";

  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

}  // namespace vmx::testing
