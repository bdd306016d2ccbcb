// A USB stick's file system, for tests that run the program from one: an
// image in a temporary folder, formatted and mounted through FUSE (this
// kernel has no FAT driver of its own). Unmounted, and its loop device
// freed, on every way out.
#pragma once

#include <string>

#include "support.h"

namespace vmxtest {

enum class StickFs { fat, exfat };

class Stick {
 public:
  // `options`: the mount's own options, e.g. "umask=0" for a stick that
  // every local user may write. `mountPoint`: where it is mounted, made
  // for it and removed again; by default a folder of its own.
  explicit Stick(StickFs fs, const std::string& options = "", const std::string& mountPoint = "");
  ~Stick();
  Stick(const Stick&) = delete;
  Stick& operator=(const Stick&) = delete;

  // Empty once mounted; otherwise why it could not be (for a skip).
  const std::string& unavailable() const { return why_; }
  const std::string& path() const { return mountPoint_; }
  std::string operator/(const std::string& name) const { return mountPoint_ + "/" + name; }

 private:
  bool mount(StickFs fs, const std::string& options);

  TempDir dir_;
  std::string image_;
  std::string mountPoint_;
  std::string loop_;
  std::string why_;
  bool mounted_ = false;
  bool madeMountPoint_ = false;
};

}  // namespace vmxtest
