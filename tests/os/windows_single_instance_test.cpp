// The user's one running copy on Windows: a named mutex that a second claim
// finds, gone with the last handle, which no started program inherits.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/single_instance.h"
#include "os/windows/wide.h"
#include "windows_support.h"

namespace {

using State = os::InstanceClaim::State;

TEST(SingleInstance, SecondClaimIsRefusedUntilTheFirstEnds) {
  std::optional<os::InstanceClaim> first(os::claimSingleInstance());
  ASSERT_EQ(first->state(), State::sole);
  EXPECT_EQ(os::claimSingleInstance().state(), State::another);
  EXPECT_EQ(os::claimSingleInstance().state(), State::another);
  first.reset();
  EXPECT_EQ(os::claimSingleInstance().state(), State::sole);
}

// The program's ADB server outlives it and is started inheriting handles:
// it must not keep the claim for the next start.
TEST(SingleInstance, StartedProgramsDoNotKeepTheClaim) {
  std::optional<os::InstanceClaim> claim(os::claimSingleInstance());
  ASSERT_EQ(claim->state(), State::sole);
  const std::wstring program = os::win::widen(vmxtest::programFolder() + "windows_args_echo.exe");
  std::wstring line = L"\"" + program + L"\" --sleep-ms 30000";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  claim.reset();
  EXPECT_EQ(os::claimSingleInstance().state(), State::sole);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
}

}  // namespace
