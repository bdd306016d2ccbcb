#include "stick.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace vmxtest {
namespace {

constexpr long kFuseMagic = 0x65735546;
// Room for the sanitized program, its tools and a downloaded build.
constexpr const char* kSizeKiB = "262144";

// Runs a shell command; its output, and whether it ended with status 0.
bool sh(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  bool ok = pclose(p) == 0;
  if (out) *out = text;
  return ok;
}

bool isFuseMount(const std::string& path) {
  struct statfs fs;
  return statfs(path.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
}

bool haveProgram(const char* name) {
  return sh(std::string("command -v ") + name + " >/dev/null");
}

}  // namespace

Stick::Stick(StickFs fs, const std::string& options, const std::string& mountPoint)
    : image_(dir_ / "stick.img"), mountPoint_(mountPoint.empty() ? dir_ / "stick" : mountPoint) {
  // Reachable by the other users a test runs the program as.
  chmod(dir_.path().c_str(), 0755);
  if (geteuid() != 0) {
    why_ = "mounting through FUSE needs root here";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = "no /dev/fuse";
    return;
  }
  mounted_ = mount(fs, options);
  if (!mounted_ && why_.empty()) why_ = "the stick could not be mounted";
}

bool Stick::mount(StickFs fs, const std::string& options) {
  madeMountPoint_ = mkdir(mountPoint_.c_str(), 0755) == 0;
  std::string out;
  const std::string opts = options.empty() ? "" : " -o '" + options + "'";
  if (fs == StickFs::fat) {
    if (!haveProgram("mkfs.fat") || !haveProgram("fusefat")) {
      why_ = "mkfs.fat or fusefat is not installed (dosfstools, fusefat)";
      return false;
    }
    if (!sh("mkfs.fat -C '" + image_ + "' " + kSizeKiB, &out)) {
      why_ = "mkfs.fat: " + out;
      return false;
    }
    const std::string rw = options.empty() ? "rw+" : "rw+," + options;
    if (!sh("fusefat -o '" + rw + "' '" + image_ + "' '" + mountPoint_ + "'", &out)) {
      why_ = "fusefat: " + out;
      return false;
    }
  } else {
    if (!haveProgram("mkfs.exfat") || !haveProgram("mount.exfat-fuse") || !haveProgram("losetup")) {
      why_ = "mkfs.exfat, mount.exfat-fuse or losetup is not installed (exfatprogs, exfat-fuse)";
      return false;
    }
    if (!sh("truncate -s " + std::string(kSizeKiB) + "K '" + image_ + "'", &out) ||
        !sh("mkfs.exfat '" + image_ + "'", &out)) {
      why_ = "mkfs.exfat: " + out;
      return false;
    }
    // As root it mounts block devices only.
    if (!sh("losetup --find --show '" + image_ + "'", &out)) {
      why_ = "no loop device: " + out;
      return false;
    }
    loop_ = out.substr(0, out.find('\n'));
    if (!sh("mount.exfat-fuse" + opts + " '" + loop_ + "' '" + mountPoint_ + "'", &out)) {
      why_ = "mount.exfat-fuse: " + out;
      return false;
    }
  }
  for (int i = 0; i < 250 && !isFuseMount(mountPoint_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return isFuseMount(mountPoint_);
}

Stick::~Stick() {
  // The FUSE programs end by themselves once unmounted.
  if (isFuseMount(mountPoint_)) {
    for (int i = 0; i < 50 && !sh("fusermount -u '" + mountPoint_ + "'"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (isFuseMount(mountPoint_)) sh("fusermount -u -z '" + mountPoint_ + "'");
  }
  // Freed at once, or as soon as the file system program lets go of it.
  if (!loop_.empty()) sh("losetup -d '" + loop_ + "'");
  if (madeMountPoint_) rmdir(mountPoint_.c_str());
}

}  // namespace vmxtest
