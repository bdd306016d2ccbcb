#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/posix/instance_places.h"
#include "os/posix/unique_fd.h"
#include "os/single_instance.h"

namespace os {
namespace {

constexpr const char* kLockName = "vmxuninstaller.lock";

class LockHold final : public InstanceClaim::Hold {
 public:
  explicit LockHold(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // the lock is the open file's; closing it lets go
};

// The user's own folder that nobody else may change, never reached through
// a link at its own name. Others could replace the lock file there and so
// let a second copy in.
UniqueFd privateFolder(const InstancePlace& place) {
  if (place.make && ::mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  UniqueFd dir(::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.isOpen()) return {};
  struct stat st;
  if (::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return {};
  }
  return dir;
}

InstanceClaim claimIn(const UniqueFd& dir) {
  // Close-on-exec: a helper the program starts, its ADB server above all,
  // outlives it and must not keep the lock.
  UniqueFd file(::openat(dir.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  struct stat st;
  if (!file.isOpen() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid()) {
    return InstanceClaim(InstanceClaim::State::unknown);
  }
  for (;;) {
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
      return InstanceClaim(InstanceClaim::State::sole, std::make_unique<LockHold>(std::move(file)));
    }
    if (errno == EWOULDBLOCK) return InstanceClaim(InstanceClaim::State::another);
    if (errno != EINTR) return InstanceClaim(InstanceClaim::State::unknown);
  }
}

}  // namespace

InstanceClaim claimSingleInstanceIn(const std::vector<InstancePlace>& places) {
  for (const InstancePlace& place : places) {
    const UniqueFd dir = privateFolder(place);
    if (dir.isOpen()) return claimIn(dir);
  }
  return InstanceClaim(InstanceClaim::State::unknown);
}

InstanceClaim claimSingleInstance() {
  return claimSingleInstanceIn(instancePlaces());
}

}  // namespace os
