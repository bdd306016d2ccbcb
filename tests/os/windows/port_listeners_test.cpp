// The listeners Windows shows on a port, each owned by the process that
// runs the server's file, or not.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../loopback_owner.h"
#include "os/listen.h"
#include "os/port_owner.h"
#include "os/windows/wide.h"

namespace {

std::string thisProgram() {
  std::vector<wchar_t> path(32768);
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return os::win::narrow(std::wstring(path.data(), n));
}

TEST(PortListeners, OwnWhenItsProcessRunsTheServersFileItself) {
  std::string error;
  std::optional<os::Socket> l = os::listenLoopback(os::IpFamily::v4, 0, &error);
  ASSERT_TRUE(l) << error;
  const int port = os::localPort(*l);

  EXPECT_EQ(vmxtest::loopbackOwner(port, thisProgram()), os::ListenerOwner::own);
  EXPECT_TRUE(os::listenerIsOwn(port, thisProgram(), &error)) << error;
  // Wine names no process; the Linux user beneath it decides there, so
  // any file will do (the Linux suite shows another user refused).
  if (std::getenv("VMX_UNDER_WINE")) {
    EXPECT_TRUE(os::listenerIsOwn(port, thisProgram() + ".missing", &error)) << error;
    return;
  }

  // The same bytes in another file are another program.
  const std::wstring copy =
      (std::filesystem::temp_directory_path() / ("vmx-copy-" + std::to_string(port) + ".exe"))
          .wstring();
  ASSERT_TRUE(CopyFileW(os::win::widen(thisProgram()).c_str(), copy.c_str(), FALSE));
  const std::string copyPath = os::win::narrow(copy);
  EXPECT_EQ(vmxtest::loopbackOwner(port, copyPath), os::ListenerOwner::stranger);
  EXPECT_FALSE(os::listenerIsOwn(port, copyPath, &error));
  EXPECT_NE(error.find("not this user's own server"), std::string::npos) << error;
  // A server file that is not there vouches for nobody.
  EXPECT_EQ(vmxtest::loopbackOwner(port, copyPath + ".missing"), os::ListenerOwner::unknown);
  DeleteFileW(copy.c_str());

  l->reset();
  EXPECT_EQ(vmxtest::loopbackOwner(port, thisProgram()), std::nullopt);
}

}  // namespace
