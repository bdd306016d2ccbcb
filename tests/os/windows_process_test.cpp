// Processes on Windows: the argument line survives the child's own
// splitting, stdout and stderr arrive through one pipe, stdin is empty, and
// a path with Cyrillic letters and blanks runs.
#include <gtest/gtest.h>

#include "os/executable_file.h"
#include "os/process.h"
#include "windows_support.h"

namespace {

const std::string kEcho = "windows_args_echo.exe";

std::string expectedOutput(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) out += "[" + a + "]\n";
  return out + "stdin:empty\nto stderr\n";
}

TEST(WindowsProcess, ArgumentsArriveExactlyAsGiven) {
  const std::string echo = vmxtest::programFolder() + kEcho;
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"plain", {"version", "-L", "tcp:localhost:51038"}},
      {"blanks and tabs", {"two words", "tab\there", " leading", "trailing "}},
      {"empty arguments", {"", "between", ""}},
      {"quotes", {"say \"hi\"", "\"", "\"\"", "ends with quote\""}},
      {"backslashes", {"C:\\dir\\", "\\\\server\\share\\", "a\\\\b", "a\\\"b", "x \\\\", "\\"}},
      {"backslashes before a closing quote", {"dir with blank\\", "two\\\\ \\\\"}},
      {"Cyrillic", {"Пётр Иванов", "Загрузки\\adb.exe", "ё"}},
      {"shell characters stay literal", {"a&b", "|", "%PATH%", "^", "<x>", "!x!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    os::ProcessOutcome out = os::runAndCollect(echo, c.args, "");
    ASSERT_TRUE(out.started) << out.error;
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_EQ(out.output, expectedOutput(c.args));
  }
}

TEST(WindowsProcess, ExitCodeAndOutputFromAFolderWithCyrillicAndBlanks) {
  vmxtest::UserFolder folder;
  const std::string copy = folder / "adb tools.exe";
  ASSERT_TRUE(CopyFileW(vmxtest::widen(vmxtest::programFolder() + kEcho).c_str(),
                        vmxtest::widen(copy).c_str(), FALSE));
  std::string why;
  EXPECT_TRUE(os::isExecutableFile(copy, &why)) << why;

  os::ProcessOutcome out = os::runAndCollect(copy, {"--self-path", "exit=3"}, folder.path());
  ASSERT_TRUE(out.started) << out.error;
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitStatus, 3);
  EXPECT_EQ(out.output, "self:" + copy + "\n[--self-path]\n[exit=3]\nstdin:empty\nto stderr\n");

  // Large exit codes come back whole.
  out = os::runAndCollect(copy, {"exit=259"}, "");
  EXPECT_EQ(out.exitStatus, 259);
}

TEST(WindowsProcess, WhatCannotRunSaysWhy) {
  vmxtest::UserFolder folder;
  std::string why;
  EXPECT_FALSE(os::isExecutableFile(folder / "missing.exe", &why));
  EXPECT_NE(why.find("missing.exe"), std::string::npos);
  EXPECT_FALSE(os::isExecutableFile(folder.path(), &why));

  os::ProcessOutcome out = os::runAndCollect(folder / "missing.exe", {"x"}, "");
  EXPECT_FALSE(out.started);
  EXPECT_FALSE(out.error.empty());

  // A text file is no program, whatever its name.
  ASSERT_TRUE(vmxtest::writeFile(folder / "fake.exe", "echo not a program"));
  out = os::runAndCollect(folder / "fake.exe", {}, "");
  EXPECT_FALSE(out.started);
}

}  // namespace
