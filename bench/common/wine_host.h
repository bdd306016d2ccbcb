// A benchmark runs in a private run (scripts/private-run): a private network
// namespace with loopback alone, so the program's fixed ADB ports never meet
// the machine's own. When it runs the Windows program, the run also has Wine
// ready in the benchmarks' own prefix, with a wineserver started in that
// namespace before anything is timed, so that a run pays for the program's
// start and not for Wine's (Wine opens the Windows programs' sockets in its
// wineserver). Header only: bench folders include it by relative path.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "private_netns.h"

namespace vmxbench {

// Runs this executable again through the runner, with Wine when `wine` and
// through the command `inside` (with its arguments) when given, and returns
// only inside a private run. Ends the process with status 2 when no private
// run can be had.
inline void reenterInPrivateRun(int argc, char** argv, bool wine,
                                const std::vector<std::string>& inside = {}) {
  if (vmx::testing::inPrivateNetns() && std::getenv("VMX_RUN_WORK") != nullptr) return;
  static const char kTried[] = "VMX_PRIVATE_RUN_TRIED";
  if (std::getenv(kTried) == nullptr) {
    setenv(kTried, "1", 1);
    char self[4096] = {0};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
      std::vector<std::string> args = {VMX_PRIVATE_RUN};
#ifdef VMX_WINE_PREFIX
      if (wine) args.insert(args.end(), {"--wine", VMX_WINE_PREFIX});
#else
      (void)wine;  // no Windows program, no Wine
#endif
      args.insert(args.end(), inside.begin(), inside.end());
      args.push_back(self);
      for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
      std::vector<char*> cargs;
      for (auto& a : args) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      execv(cargs[0], cargs.data());
    }
  }
  std::fprintf(stderr, "%s: needs a private run (scripts/private-run) and could not have one\n",
               argv[0]);
  std::exit(2);
}

// Wine as the private run made it ready.
class WineHost {
 public:
  WineHost() {
    const char* wine = std::getenv("WINE");
    if (!vmx::testing::inPrivateNetns() || wine == nullptr ||
        std::getenv("WINEPREFIX") == nullptr) {
      error_ = "Wine runs only in a private run with Wine (scripts/private-run --wine)";
      return;
    }
    wine_ = wine;
  }

  // Empty when Wine is ready.
  const std::string& error() const { return error_; }

  // The shell command that runs a Windows program under this Wine.
  std::string command(const std::string& program) const {
    return "'" + wine_ + "' '" + program + "'";
  }

  // A Linux path as Windows programs under Wine open it.
  static std::string windowsPath(const std::string& path) { return "Z:" + path; }

 private:
  std::string wine_;
  std::string error_;
};

}  // namespace vmxbench
