#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "os/library_search.h"
#include "os/posix/descriptors.h"
#include "os/posix/library_path.h"
#include "os/posix/spawn_objects.h"
#include "os/posix/unique_fd.h"

extern char** environ;

namespace os {

namespace {

// How much a left-behind background process may still add once the child
// has ended; it is not waited for.
constexpr size_t kDrainLimit = 1 << 20;

std::string errnoText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

// Kills and reaps a child that is still running when the scope is left early.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  ~ChildGuard() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int st;
      while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pid_t pid() const { return pid_; }
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_;
};

// Ours, with libraryDir leading the loader's search where this system needs
// it named; nothing when the loader would not read it as that one folder.
std::optional<std::vector<std::string>> childEnvironment(const std::string& libraryDir) {
  std::vector<std::string> env;
  const bool named = kLibraryPathVariable != nullptr && !libraryDir.empty();
  const std::string prefix = named ? std::string(kLibraryPathVariable) + "=" : std::string();
  std::string inherited;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    if (named && entry.compare(0, prefix.size(), prefix) == 0) {
      inherited = entry.substr(prefix.size());
      continue;
    }
    env.push_back(std::move(entry));
  }
  if (named) {
    std::optional<std::string> value = librarySearchPath(libraryDir, inherited);
    if (!value) return std::nullopt;
    env.push_back(prefix + *value);
  }
  return env;
}

struct Spawned {
  pid_t pid = -1;
  std::string error;  // empty once it runs
};

// Starts `path args...` with stdin on the null device, out as its stdout and
// err as its stderr (-1: the null device), in a session of its own when
// detached. It starts with no blocked signals and default dispositions,
// whatever the terminal front end set up for itself; env is its whole
// environment.
Spawned spawnChild(const std::string& path, const std::vector<std::string>& args, int out, int err,
                   bool detached, std::vector<std::string> env) {
  Spawned spawned;
  SpawnActions actions;
  SpawnAttr attr;
  if (!actions.ok() || !attr.ok()) {
    spawned.error = "cannot prepare process start";
    return spawned;
  }
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out, 1);
  if (err >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), err, 2);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  }

  short flags = 0;
  defaultChildSignals(attr.get(), &flags);
  if (detached) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(attr.get(), flags);

  std::vector<std::string> argStore;
  argStore.push_back(path);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int rc =
      posix_spawn(&spawned.pid, path.c_str(), actions.get(), attr.get(), argv.data(), envp.data());
  if (rc != 0) spawned.error = errnoText(("start " + path).c_str(), rc);
  return spawned;
}

// Reads what is there without blocking; false at end of stream or error.
bool readAvailable(int fd, std::string* out, size_t limit) {
  char buf[4096];
  while (limit > 0) {
    ssize_t n = ::read(fd, buf, sizeof buf < limit ? sizeof buf : limit);
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
      limit -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  return true;
}

}  // namespace

ProcessOutcome runAndCollect(const std::string& path, const std::vector<std::string>& args,
                             const std::string& libraryDir) {
  ProcessOutcome out;
  // Only our end waits for nothing: the child's end blocks as any output
  // does, or a child that writes faster than we read would lose output.
  std::optional<Pipe> pipe = openPipe(false);
  if (!pipe || !setNonBlocking(pipe->read.get())) {
    out.error = errnoText("pipe", errno);
    return out;
  }
  UniqueFd& readEnd = pipe->read;
  UniqueFd& writeEnd = pipe->write;

  std::optional<std::vector<std::string>> envStore = childEnvironment(libraryDir);
  if (!envStore) {
    // Started anyway, the tool would load its libraries from other folders.
    out.error = libraryDir + " cannot lead " + kLibraryPathVariable +
                ": a relative folder, or one holding ':', ';' or '$'";
    return out;
  }
  const Spawned spawned =
      spawnChild(path, args, writeEnd.get(), writeEnd.get(), false, std::move(*envStore));
  if (!spawned.error.empty()) {
    out.error = spawned.error;
    return out;
  }
  const pid_t pid = spawned.pid;
  out.started = true;
  ChildGuard child(pid);
  writeEnd.reset();

  bool pipeOpen = true;
  int status = 0;
  for (;;) {
    if (pipeOpen) {
      pollfd p{readEnd.get(), POLLIN, 0};
      int pr = ::poll(&p, 1, 20);
      if (pr < 0 && errno != EINTR) {
        out.error = errnoText("poll", errno);
        return out;
      }
      if (pr > 0) pipeOpen = readAvailable(readEnd.get(), &out.output, kDrainLimit);
    }
    pid_t w = ::waitpid(pid, &status, pipeOpen ? WNOHANG : 0);
    if (w < 0) {
      if (errno == EINTR) continue;
      out.error = errnoText("wait", errno);
      return out;
    }
    if (w == pid) break;
  }
  child.reaped();
  if (pipeOpen) readAvailable(readEnd.get(), &out.output, kDrainLimit);

  if (WIFEXITED(status)) {
    out.exited = true;
    out.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.signal = WTERMSIG(status);
    out.error = "ended by signal " + std::to_string(out.signal);
  }
  return out;
}

DetachedOutcome startDetached(const std::string& path, const std::vector<std::string>& args) {
  DetachedOutcome out;
  std::optional<Pipe> pipe = openPipe(false);
  if (!pipe) {
    out.error = errnoText("pipe", errno);
    return out;
  }
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  const Spawned spawned = spawnChild(path, args, pipe->write.get(), -1, true, std::move(env));
  if (!spawned.error.empty()) {
    out.error = spawned.error;
    return out;
  }
  out.started = true;
  // Only the child holds the write end now.
  pipe->write.reset();
  char buf[512];
  for (;;) {
    ssize_t n = ::read(pipe->read.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.output.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace os
