// A detached start on POSIX: the program runs in a session of its own, so a
// closed terminal or Ctrl+C of ours never reaches it; the start returns as
// soon as it lets go of its stdout, however long it runs on; stdin and
// stderr are the null device.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "os/process.h"

namespace {

// Ends and reaps a started program that the test knows by its id.
class Reaped {
 public:
  explicit Reaped(pid_t pid) : pid_(pid) {}
  Reaped(const Reaped&) = delete;
  Reaped& operator=(const Reaped&) = delete;
  ~Reaped() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_;
};

TEST(DetachedStart, ReturnsOnceStdoutIsReleasedWithTheProgramInASessionOfItsOwn) {
  // Says its id, whether stdin gave anything, writes to stderr, lets go of
  // stdout and stays.
  const std::string script =
      "if read line; then echo \"$$ stdin: $line\"; else echo \"$$\"; fi; "
      "echo noise >&2; exec >/dev/null; sleep 30";
  const auto started = std::chrono::steady_clock::now();
  const os::DetachedOutcome out = os::startDetached("/bin/sh", {"-c", script});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(out.started) << out.error;
  ASSERT_FALSE(out.output.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(out.output));
  Reaped reaped(pid);

  EXPECT_EQ(out.output, std::to_string(pid) + "\n");  // nothing from stdin or stderr
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(::kill(pid, 0), 0) << "it does not run on";
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_NE(::getsid(pid), ::getsid(0));
}

TEST(DetachedStart, WhatCannotRunSaysWhy) {
  const os::DetachedOutcome out = os::startDetached("/nonexistent/program", {});
  EXPECT_FALSE(out.started);
  EXPECT_NE(out.error.find("/nonexistent/program"), std::string::npos) << out.error;
}

}  // namespace
