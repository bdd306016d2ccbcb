// The programs a test starts each claim the user's one running copy where
// the system layer keeps it (os/posix/instance_places.h), and tests that run
// side by side would find each other's. In the test's own mount namespace
// (scripts/private-run makes one) each of those places is an empty one of
// its own: a place the program takes as it finds it gets a private folder
// of the user's over it, one it makes in a shared folder a private shared
// folder. Linux only.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/posix/instance_places.h"
#include "own_mounts.h"

namespace vmxtest {

class PrivateInstancePlaces : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string refused = keepMountsToThisNamespace();
    ASSERT_TRUE(refused.empty()) << refused;
    for (const os::InstancePlace& place : os::instancePlaces()) {
      const std::string over =
          place.make ? std::filesystem::path(place.folder).parent_path().string() : place.folder;
      struct stat st;
      if (::stat(over.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const std::string options = place.make ? std::string("mode=1777")
                                             : "mode=0700,uid=" + std::to_string(::geteuid()) +
                                                   ",gid=" + std::to_string(::getegid());
      ASSERT_EQ(::mount("tmpfs", over.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()), 0)
          << over << ": " << std::strerror(errno);
      mounted_.push_back(over);
    }
  }

  void TearDown() override {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
      ::umount2(it->c_str(), MNT_DETACH);
    mounted_.clear();
  }

 private:
  std::vector<std::string> mounted_;
};

}  // namespace vmxtest
