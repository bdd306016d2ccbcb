// Keeping Linux awake: the helper (a stand-in for systemd-inhibit that notes
// what it was given) holds while the request lasts, gets nothing of ours but
// its input pipe, and ends with the request or with the process that made
// it, however that process ends.
#include "os/stay_awake.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_inhibitor.h"
#include "os/posix/awake_helper.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kFake = VMX_FAKE_SYSTEMD_INHIBIT;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

using vmxtest::running;
using Noted = vmxtest::InhibitorNotes;

Noted readLog(const std::string& path) {
  return vmxtest::readInhibitorLog(path);
}

class StayAwake : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vmx_awake_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/log";
    setenv("VMX_FAKE_INHIBIT_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VMX_FAKE_INHIBIT_LOG");
    fs::remove_all(dir_);
  }

  // The helper and its command, once both are up.
  Noted started() {
    Noted n;
    EXPECT_TRUE(eventually([&] { return (n = readLog(log_)).child != 0; })) << "never started";
    return n;
  }

  const std::vector<std::string> command_ = {kFake, "--what=sleep:idle", "--mode=block",
                                             "/bin/cat"};
  std::string dir_;
  std::string log_;
};

TEST_F(StayAwake, HeldUntilDroppedWithNothingOfOursButItsInput) {
  // A descriptor that is not closed on exec, as a library might leave one
  // (above those the stand-in's shell uses for itself).
  const int opened = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int stray = ::fcntl(opened, F_DUPFD, 40);
  ::close(opened);
  ASSERT_GE(stray, 40);
  os::AwakeRequest request = os::holdWhileRunning(command_);
  ::close(stray);
  ASSERT_TRUE(request.held());
  const Noted n = started();
  EXPECT_EQ(n.args, std::vector<std::string>(command_.begin() + 1, command_.end()));
  EXPECT_TRUE(running(n.helper));
  EXPECT_TRUE(running(n.child));

  // What the helper was handed down, as its command inherited it.
  const auto fds = vmxtest::descriptorsOf(n.child);
  ASSERT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
  EXPECT_EQ(fds.at(0).rfind("pipe:", 0), 0u) << fds.at(0);
  EXPECT_EQ(fds.at(1), "/dev/null");
  EXPECT_EQ(fds.at(2), "/dev/null");
  // Anything more is the shell's own: its script, copies of what it was given.
  for (const auto& [fd, target] : fds) {
    EXPECT_TRUE(target == fds.at(0) || target == "/dev/null" || target == kFake)
        << "fd " << fd << " -> " << target;
  }

  // Still held a while later: the helper does not end by itself.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(running(n.helper));
  EXPECT_TRUE(running(n.child));

  request.release();
  EXPECT_FALSE(request.held());
  EXPECT_TRUE(eventually([&] { return !running(n.helper) && !running(n.child); }))
      << "left running after release";
}

// A process that ends without dropping its request (Ctrl+C, a crash, a kill)
// leaves nothing behind: the helper's input ends with it.
TEST_F(StayAwake, EndsWithTheProcessThatAsked) {
  const pid_t asker = fork();
  ASSERT_GE(asker, 0);
  if (asker == 0) {
    os::AwakeRequest request = os::holdWhileRunning(command_);
    if (!request.held()) _exit(2);
    for (int i = 0; i < 500 && readLog(log_).child == 0; ++i) usleep(10000);
    _exit(0);  // as the program ends: no destructor runs
  }
  int status = 0;
  ASSERT_EQ(waitpid(asker, &status, 0), asker);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const Noted n = readLog(log_);
  ASSERT_NE(n.child, 0);
  EXPECT_TRUE(eventually([&] { return !running(n.helper) && !running(n.child); }))
      << "outlived the process that started it";
}

// No helper to ask is no failure: nothing is held and nothing started. A
// name without a path is never looked up, wherever it may be found.
TEST_F(StayAwake, NoHelperNoRequestAndNoSearch) {
  const std::string onPath = dir_ + "/bin";
  fs::create_directory(onPath);
  fs::copy_file(kFake, onPath + "/systemd-inhibit");
  const char* oldPath = getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (onPath + ":" + savedPath).c_str(), 1);
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"/nonexistent/systemd-inhibit", "--what=sleep:idle", "/bin/cat"},
      {"systemd-inhibit", "--what=sleep:idle", "/bin/cat"},
  };
  for (const auto& c : commands) {
    os::AwakeRequest request = os::holdWhileRunning(c);
    EXPECT_FALSE(request.held()) << (c.empty() ? "" : c[0]);
  }
  setenv("PATH", savedPath.c_str(), 1);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(log_)) << "a helper was started";
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left";
}

// This machine's own answer, whatever it is (here systemd-inhibit may find
// no login manager and give up at once): asking and dropping never fails
// and leaves no child behind.
TEST_F(StayAwake, TheSystemsOwnAnswerIsNoFailure) {
  {
    os::AwakeRequest request = os::stayAwake();
    std::this_thread::sleep_for(100ms);
  }
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left";
}

}  // namespace
