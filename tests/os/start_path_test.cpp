// The start path made absolute, as macOS's loader record and argv[0] on
// every POSIX host need it.
#include "os/start_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  const char* start;
  const char* cwd;
  std::optional<std::string> absolute;
};

TEST(StartPath, MadeAbsoluteAgainstTheWorkingDirectory) {
  const Case cases[] = {
      {"/opt/vmx/vmx-uninstaller", "/home/u", "/opt/vmx/vmx-uninstaller"},
      {"/opt/vmx/vmx-uninstaller", "", "/opt/vmx/vmx-uninstaller"},
      {"./vmx-uninstaller", "/home/u", "/home/u/vmx-uninstaller"},
      {"././vmx-uninstaller", "/home/u", "/home/u/vmx-uninstaller"},
      {"Downloads/vmx-uninstaller", "/home/u", "/home/u/Downloads/vmx-uninstaller"},
      {"./Downloads/vmx-uninstaller", "/home/u/", "/home/u/Downloads/vmx-uninstaller"},
      {"vmx-uninstaller", "/", "/vmx-uninstaller"},
      // Only a leading "./" goes; nothing else is cleaned.
      {"../vmx-uninstaller", "/home/u/d", "/home/u/d/../vmx-uninstaller"},
      {".vmx/vmx-uninstaller", "/home/u", "/home/u/.vmx/vmx-uninstaller"},
      {"Downloads/./vmx-uninstaller", "/home/u", "/home/u/Downloads/./vmx-uninstaller"},
      // Nothing to start from, or nothing to resolve against.
      {"", "/home/u", std::nullopt},
      {"./vmx-uninstaller", "", std::nullopt},
      {"./vmx-uninstaller", "home/u", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::absoluteStartPath(c.start, c.cwd), c.absolute)
        << "start \"" << c.start << "\" in \"" << c.cwd << "\"";
  }
}

}  // namespace
