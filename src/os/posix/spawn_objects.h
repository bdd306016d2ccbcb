// The attribute and file-action objects of posix_spawn, each destroyed only
// when its init succeeded.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace os {

template <class T, auto Init, auto Destroy>
class SpawnObject {
 public:
  SpawnObject() { ok_ = Init(&a_) == 0; }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  ~SpawnObject() {
    if (ok_) Destroy(&a_);
  }
  bool ok() const { return ok_; }
  T* get() { return &a_; }

 private:
  T a_;
  bool ok_;
};

using SpawnActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                 posix_spawn_file_actions_destroy>;
using SpawnAttr = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The child starts with no blocked signals and default dispositions,
// whatever the terminal front end set up for itself; adds the flags that
// ask for it to *flags.
inline void defaultChildSignals(posix_spawnattr_t* attr, short* flags) {
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGWINCH}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigmask(attr, &empty);
  posix_spawnattr_setsigdefault(attr, &defaults);
  *flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

}  // namespace os
