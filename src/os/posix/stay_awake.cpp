#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "os/posix/awake_helper.h"
#include "os/posix/descriptors.h"
#include "os/posix/spawn_objects.h"
#include "os/posix/unique_fd.h"
#include "os/stay_awake.h"

extern char** environ;

namespace os {
namespace {

// How long a helper told to end may take before it is killed.
constexpr std::chrono::seconds kEndLimit{2};

// True once the child is gone (or was never this process's to wait for).
bool reaped(pid_t pid, bool wait) {
  int status;
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (w < 0 && errno == EINTR) continue;
    return w != 0;
  }
}

class HelperHold final : public AwakeRequest::Hold {
 public:
  HelperHold(pid_t pid, UniqueFd lifeline) : pid_(pid), lifeline_(std::move(lifeline)) {}
  HelperHold(const HelperHold&) = delete;
  HelperHold& operator=(const HelperHold&) = delete;

  // The helper's input ends, and it is told to end: one that holds while it
  // reads lets go by itself, the other on the signal.
  ~HelperHold() override {
    lifeline_.reset();
    ::kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + kEndLimit;
    while (!reaped(pid_, false)) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        reaped(pid_, true);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  pid_t pid_;
  UniqueFd lifeline_;  // the pipe's writing end: the helper's input lasts while it is open
};

}  // namespace

AwakeRequest holdWhileRunning(const std::vector<std::string>& command) {
  // Only a program named by its absolute path: never one found on a search.
  if (command.empty() || command[0].empty() || command[0][0] != '/') return {};
  std::optional<Pipe> pipe = openPipe(false);
  if (!pipe) return {};

  SpawnActions actions;
  SpawnAttr attr;
  if (!actions.ok() || !attr.ok()) return {};
  short flags = 0;
  if (posix_spawn_file_actions_adddup2(actions.get(), pipe->read.get(), 0) != 0 ||
      posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), 1, 2) != 0 ||
      !closeOtherDescriptors(actions.get(), &flags)) {
    return {};
  }
  defaultChildSignals(attr.get(), &flags);
  posix_spawnattr_setflags(attr.get(), flags);

  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), actions.get(), attr.get(), argv.data(), environ) != 0) {
    return {};
  }
  pipe->read.reset();
  return AwakeRequest(std::make_unique<HelperHold>(pid, std::move(pipe->write)));
}

AwakeRequest stayAwake() {
  return holdWhileRunning(awakeHelperCommand());
}

}  // namespace os
