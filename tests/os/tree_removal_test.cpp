// Removal of a directory tree that may be held for a while: done at once when
// nothing holds it, given up once the limit has passed when it never goes.
#include "os/tree_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TreeRemoval, AtOnceOrGivenUpWithinTheLimit) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> arrange;
    bool removed;
  };
  const Case cases[] = {
      {"a tree nothing holds",
       [](const fs::path& p) {
         fs::create_directories(p / "sub");
         std::ofstream(p / "sub" / "adb") << "tool";
       },
       true},
      {"nothing there", [](const fs::path&) {}, true},
      {"a file, which is no tree and never goes as one",
       [](const fs::path& p) { std::ofstream(p) << "not a folder"; }, false},
  };
  const auto limit = 600ms;
  const fs::path root =
      fs::temp_directory_path() /
      ("vmx_tree_removal_" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(root);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path ws = root / "velmorix_uninst_tmp";
    c.arrange(ws);
    const auto t0 = Clock::now();
    EXPECT_EQ(os::removeDirectoryTreeWithin(ws.string() + "/", limit), c.removed);
    const auto took = Clock::now() - t0;
    if (c.removed) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(ws)));
      EXPECT_LT(took, 300ms) << "no pause when the first try succeeds";
    } else {
      EXPECT_TRUE(fs::exists(ws)) << "what is not a tree is left alone";
      EXPECT_GE(took, limit);
      EXPECT_LT(took, limit + 1s);
    }
    fs::remove_all(ws);
  }
  fs::remove_all(root);
}

}  // namespace
