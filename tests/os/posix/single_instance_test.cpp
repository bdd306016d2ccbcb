// The user's one running copy: a lock on a file in a folder of the user's
// own, which a second copy finds taken and which ends with its holder,
// however the holder ends; never reached through a link, never in a folder
// that others may change.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "os/posix/instance_places.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using State = os::InstanceClaim::State;

class SingleInstance : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vmx_instance_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const char* name) const { return (root_ / name).string(); }
  // The place a copy makes for itself where it is missing.
  std::vector<os::InstancePlace> made() const { return {{at("mine"), true}}; }

  fs::path root_;
};

unsigned modeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(SingleInstance, SecondClaimIsRefusedUntilTheFirstEnds) {
  // Whatever the user's file mask, the folder and the file are the user's alone.
  const mode_t mask = ::umask(0);
  std::optional<os::InstanceClaim> first(os::claimSingleInstanceIn(made()));
  ::umask(mask);
  EXPECT_EQ(first->state(), State::sole);
  EXPECT_EQ(modeOf(at("mine")), 0700u);
  EXPECT_EQ(modeOf(at("mine") + "/vmxuninstaller.lock"), 0600u);

  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::another);
  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::another);
  first.reset();
  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::sole);
}

TEST_F(SingleInstance, KilledHolderLeavesNothingThatBlocks) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const os::InstanceClaim claim = os::claimSingleInstanceIn(made());
    const char held = claim.state() == State::sole ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::another);

  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::sole);
}

// The program's ADB server outlives it: a program started while the claim
// lasts must not keep it for the next start.
TEST_F(SingleInstance, StartedProgramsDoNotInheritTheClaim) {
  std::optional<os::InstanceClaim> claim(os::claimSingleInstanceIn(made()));
  ASSERT_EQ(claim->state(), State::sole);
  const char* argv[] = {"/bin/sleep", "30", nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  claim.reset();
  EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::sole);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(SingleInstance, NoClaimThroughALinkOrInAFolderOthersMayChange) {
  struct Case {
    const char* what;
    std::function<void(const SingleInstance&)> arrange;
    bool needsRoot;
  };
  const Case cases[] = {
      {"the folder is a link to a folder of the user's",
       [](const SingleInstance& t) {
         fs::create_directory(t.at("elsewhere"));
         fs::permissions(t.at("elsewhere"), fs::perms::owner_all);
         fs::create_directory_symlink(t.at("elsewhere"), t.at("mine"));
       },
       false},
      {"the lock file is a link",
       [](const SingleInstance& t) {
         fs::create_directory(t.at("mine"));
         fs::permissions(t.at("mine"), fs::perms::owner_all);
         fs::create_symlink(t.at("elsewhere/file"), t.at("mine") + "/vmxuninstaller.lock");
         fs::create_directory(t.at("elsewhere"));
       },
       false},
      {"others may write in the folder",
       [](const SingleInstance& t) {
         fs::create_directory(t.at("mine"));
         fs::permissions(t.at("mine"), fs::perms::all);
       },
       false},
      {"its group may write in the folder",
       [](const SingleInstance& t) {
         fs::create_directory(t.at("mine"));
         fs::permissions(t.at("mine"), fs::perms::owner_all | fs::perms::group_all);
       },
       false},
      {"another user made the folder",
       [](const SingleInstance& t) {
         fs::create_directory(t.at("mine"));
         fs::permissions(t.at("mine"), fs::perms::owner_all);
         ASSERT_EQ(::chown(t.at("mine").c_str(), 4321, 4321), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    fs::remove_all(root_);
    fs::create_directories(root_);
    c.arrange(*this);
    EXPECT_EQ(os::claimSingleInstanceIn(made()).state(), State::unknown);
    // Nothing was made where a link leads.
    EXPECT_FALSE(fs::exists(at("elsewhere/vmxuninstaller.lock")));
    EXPECT_FALSE(fs::exists(at("elsewhere/file")));
  }
}

TEST_F(SingleInstance, FirstPlaceThatIsTheUsersOwnIsTaken) {
  fs::create_directory(at("open"));
  fs::permissions(at("open"), fs::perms::all);
  const std::vector<os::InstancePlace> places = {
      {at("missing"), false}, {at("open"), false}, {at("mine"), true}};
  const os::InstanceClaim claim = os::claimSingleInstanceIn(places);
  EXPECT_EQ(claim.state(), State::sole);
  EXPECT_FALSE(fs::exists(at("missing")));
  EXPECT_FALSE(fs::exists(at("open/vmxuninstaller.lock")));
  EXPECT_TRUE(fs::exists(at("mine/vmxuninstaller.lock")));
  // Another copy that finds the same folder finds the claim.
  EXPECT_EQ(os::claimSingleInstanceIn({{at("mine"), false}}).state(), State::another);
}

}  // namespace
