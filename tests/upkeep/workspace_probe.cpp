// The workspace steps as one user runs them, for the tests that need a second
// user id (started through setpriv). Prints one line with the results.
//
//   workspace_probe check <start path>
//       the workspace test
//   workspace_probe unzip <start path>
//       the workspace test, then the unpack of the linked tool archive
//   workspace_probe banner <start path> <go file>
//       the workspace test; once <go file> exists, the closing banner
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "os/self_path.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "upkeep/unzip_bundle.h"
#include "upkeep/workspace.h"

namespace {

bool waitForFile(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vmx;
  if (argc < 3) return 2;
  const std::string command = argv[1];
  os::recordStartPath(argv[2]);
  HostOS = "Linux x64";

  const int check = CheckWritePermission();
  if (command == "check") {
    std::printf("check=%d error=%lld\n", check, static_cast<long long>(gError));
  } else if (command == "unzip") {
    const int unzip = check == 0 ? unzipBundle() : -1;
    std::printf("check=%d unzip=%d error=%lld\n", check, unzip, static_cast<long long>(gError));
  } else if (command == "banner" && argc == 4) {
    if (check == 0 && !waitForFile(argv[3])) return 3;
    setExitAction([](int) {});
    ShowInfoBanner("", InfoNormal);
    std::printf("check=%d error=%lld\n", check, static_cast<long long>(gError));
  } else {
    return 2;
  }
  return 0;
}
