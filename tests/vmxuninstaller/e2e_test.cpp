#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "private_instance_places.h"
#include "tmux_session.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;
using testing::TmuxSession;

const std::string kProgram = VMX_PROGRAM;

[[maybe_unused]] ::testing::Environment* const kPrivateInstancePlaces =
    ::testing::AddGlobalTestEnvironment(new vmxtest::PrivateInstancePlaces);

// Each test leaves nothing running: the program's ADB server outlives it.
class Program : public ::testing::Test {
 protected:
  void TearDown() override { testing::endOthersInPrivateNetns(); }
};

bool hasRed(const std::string& line) {
  for (const char* sgr : {"\x1b[31m", "\x1b[91m", "38;5;9m", "38;5;196m", "\x1b[31;", "\x1b[91;"}) {
    if (line.find(sgr) != std::string::npos) return true;
  }
  return false;
}

TEST_F(Program, ShowsTheBorderedLayoutAt160x48) {
  TmuxSession t("'" + kProgram + "'", 160, 48);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitForText("Процесс удаления Velmorix", 10s)) << t.capture();
  auto lines = t.lines();
  ASSERT_GE(lines.size(), 48u);
  EXPECT_EQ(lines[0].rfind("┌", 0), 0u);
  EXPECT_NE(lines[5].find("┬"), std::string::npos);
  EXPECT_NE(lines[45].find("┴"), std::string::npos);
  EXPECT_EQ(lines[47].rfind("└", 0), 0u);
  EXPECT_NE(lines[6].find("Информация "), std::string::npos);
  EXPECT_NE(lines[2].find("__ _____| |_ __"), std::string::npos);
  auto colored = t.lines(true);
  EXPECT_TRUE(hasRed(colored[2])) << colored[2];
  EXPECT_EQ(t.format("#{alternate_on}"), "1");

  // At the full size the window stage passes at once.
  EXPECT_TRUE(TmuxSession::waitUntil(
      [&] {
        for (const auto& l : t.lines()) {
          if (l.find("Установка размера окна") != std::string::npos &&
              l.find("OK") != std::string::npos)
            return true;
        }
        return false;
      },
      10s))
      << t.capture();
}

TEST_F(Program, SmallWindowShowsTheSizeWarning) {
  TmuxSession t("'" + kProgram + "'", 99, 20);
  ASSERT_TRUE(t.started());
  EXPECT_TRUE(t.waitForText("=НЕОБХОДИМО УВЕЛИЧИТЬ РАЗМЕР ЭТОГО ОКНА=", 10s)) << t.capture();
  // Enlarged, the warning goes at the next redraw.
  t.resize(160, 48);
  EXPECT_TRUE(TmuxSession::waitUntil(
      [&] { return t.capture().find("НЕОБХОДИМО") == std::string::npos; }, 5s))
      << t.capture();
}

// The program's screen is gone, the terminal is back in its line mode with
// the cursor shown, and the shell's report follows.
void expectTerminalGivenBack(const TmuxSession& t) {
  std::string modes = t.ttyModes();
  ASSERT_FALSE(modes.empty()) << t.capture();
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-isig"), std::string::npos) << modes;
  EXPECT_EQ(t.capture().find("Информация"), std::string::npos) << "alternate screen left";
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
}

TEST_F(Program, CtrlCEndsWithZeroAndGivesTheTerminalBack) {
  TmuxSession t("'" + kProgram + "'", 160, 48);
  ASSERT_TRUE(t.waitForText("Информация", 10s));
  t.sendKeys({"C-c"});
  EXPECT_EQ(t.waitForExit(5s), std::optional<int>(0)) << t.capture();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t.ttyModes().empty(); }, 5s));
  expectTerminalGivenBack(t);
}

TEST_F(Program, SignalsRestoreTheTerminal) {
  struct Case {
    int sig;
    int status;
  };
  // SIGINT stops like Ctrl+C; the others end the program by the signal.
  const Case cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 0}};
  for (const auto& c : cases) {
    TmuxSession t("'" + kProgram + "'", 160, 48);
    ASSERT_TRUE(t.waitForText("Информация", 10s));
    int pid = t.programPid();
    ASSERT_GT(pid, 0);
    kill(pid, c.sig);
    EXPECT_EQ(t.waitForExit(5s), std::optional<int>(c.status)) << c.sig << "\n" << t.capture();
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t.ttyModes().empty(); }, 5s));
    SCOPED_TRACE(c.sig);
    expectTerminalGivenBack(t);
  }
}

// The first text row of a dialog on the screen (a frame corner that is not
// the layout's own at the left edge); empty when no dialog is shown.
std::string dialogLine(const TmuxSession& t) {
  auto lines = t.lines();
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    size_t corner = lines[i].find("┌");
    if (corner != std::string::npos && corner > 0) return lines[i + 1];
  }
  return {};
}

TEST_F(Program, ClosingBannerButtonEndsWithZero) {
  TmuxSession t("'" + kProgram + "'", 160, 48);
  ASSERT_TRUE(t.waitForText("Информация", 10s));
  // ENTER answers every question with its first button (the cautious one:
  // the warning's first button cancels), which leads to the closing banner.
  bool closing = false;
  auto end = std::chrono::steady_clock::now() + 40s;
  while (!closing && std::chrono::steady_clock::now() < end) {
    std::string question = dialogLine(t);
    closing = t.capture().find("Нажмите ENTER для выхода") != std::string::npos;
    if (closing || question.empty()) {
      std::this_thread::sleep_for(200ms);
      continue;
    }
    // One ENTER per question, then wait for that dialog to go, so that no
    // key meant for a question reaches the closing banner.
    t.sendKeys({"Enter"});
    TmuxSession::waitUntil([&] { return dialogLine(t) != question; }, 10s);
  }
  ASSERT_TRUE(closing) << "the run did not reach a closing banner\n" << t.capture();
  EXPECT_TRUE(t.waitForText("Выход", 1s));
  t.sendKeys({"Escape"});
  EXPECT_FALSE(t.waitForExit(500ms).has_value());
  t.sendKeys({"Enter"});
  EXPECT_EQ(t.waitForExit(5s), std::optional<int>(0)) << t.capture();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t.ttyModes().empty(); }, 5s));
  expectTerminalGivenBack(t);
}

TEST_F(Program, TerminalThatCannotPlaceTheCursorEndsWithTwo) {
  TmuxSession t("env TERM=dumb '" + kProgram + "'", 160, 48);
  EXPECT_EQ(t.waitForExit(5s), std::optional<int>(2)) << t.capture();
  EXPECT_NE(t.capture().find("the terminal cannot position the cursor"), std::string::npos);
}

TEST_F(Program, WithoutATerminalWritesOnlyTheResizeRequestAndExitsTwo) {
  int status = -1;
  std::string out = TmuxSession::run({kProgram}, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out, "\x1b[8;48;160t");
}

}  // namespace
}  // namespace vmx
