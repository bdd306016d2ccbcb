// The attribute and file-action objects of posix_spawn, each destroyed only
// when its init succeeded.
#pragma once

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

}  // namespace os
