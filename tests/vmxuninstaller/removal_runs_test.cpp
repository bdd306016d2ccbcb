// Whole runs of the program in tmux at 160x48 against the simulated car:
// the user's answers go in as keys, the outcome is read from the screen, the
// car's request log and its final state. Each suite is a table of cases
// (run_case.h) that one body runs; adding a case is adding a row.
//
// The same tables drive the Windows program under Wine and the self-drawn
// terminal's program (run_host.h), which take the rows marked windowsToo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "car_run.h"
#include "run_case.h"
#include "run_checks.h"
#include "run_host.h"
#include "screen_readers.h"

namespace vmx::runs {
namespace {

using namespace std::chrono_literals;
using testing::TmuxSession;

// The screen, captured with escapes, once it shows `text`; empty when it
// does not within `timeout`.
std::vector<std::string> screenShowing(const TmuxSession& t, const std::string& text,
                                       std::chrono::milliseconds timeout) {
  std::vector<std::string> found;
  TmuxSession::waitUntil(
      [&] {
        found = t.lines(true);
        for (const auto& l : found)
          if (l.find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
  return found;
}

// The row of the information pane that names `label`, or empty.
std::string rowWith(const TmuxSession& t, const std::string& label) {
  for (const auto& l : t.lines())
    if (l.find(label) != std::string::npos) return l;
  return {};
}

// The users of the package listings in the car's request log.
std::vector<int> listedUsers(const std::vector<std::string>& log) {
  const std::string cmd = "shell:pm list packages --user ";
  std::vector<int> users;
  for (const auto& line : log)
    if (line.rfind(cmd, 0) == 0) users.push_back(std::stoi(line.substr(cmd.size())));
  return users;
}
const std::string kAlreadyRunning =
    "Программа уже запущена. Закройте её другое окно и запустите снова.";
const std::string kNoCarSeen =
    "Автомобиль не виден. Проверьте кабель USB: он должен передавать данные, а не только "
    "заряжать.";
// Windows sees the car's ADB interface only with a driver for it.
const std::string kNoDriver = "\nЕсли кабель исправен, установите драйвер USB для ADB.";

// One run of the case, started before the body; its steps stop the test at
// their first fatal failure when called under ASSERT_NO_FATAL_FAILURE.
class WholeRun : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    run_ = std::make_unique<CarRun>(c());
    if (HasFatalFailure() || IsSkipped()) return;
    staged_ = true;
    run_->start();
    ASSERT_TRUE(t().started());
  }

  // However the run ended: nothing reached the strangers on [::1].
  void TearDown() override {
    if (staged_) {
      for (const auto& [port, taken] : run_->strangerConnections())
        EXPECT_EQ(taken, 0) << "connections to [::1]:" << port;
    }
    run_.reset();
  }

  const Case& c() const { return GetParam(); }
  TmuxSession& t() { return run_->t(); }
  CarRun& run() { return *run_; }

  // The question about the published build: black reads on its
  // yellow-green, white would not.
  void answerUpdate(bool accept) {
    ASSERT_TRUE(t().waitForText("Обнаружена новая версия", 30s)) << t().capture();
    const auto question = screenShowing(t(), "Обнаружена", 1s);
    EXPECT_EQ(textColourAt(question, "Обнаружена"), "black") << joined(question);
    answer(t(), accept ? 1 : 2, "Tab");
  }

  // The warning before the removal: the server has written the car as it
  // is, and nothing touched it yet; the version row gives its reason on its
  // own line.
  void reachWarning() {
    ASSERT_TRUE(t().waitForText("УДАЛЕНИЕ VELMORIX", 30s)) << t().capture();
    run().initial = readJson(run().carFile(".json"));
    for (const auto& line : readLines(run().carFile(".log")))
      EXPECT_EQ(line.rfind("shell:", 0), std::string::npos) << line;
    if (!c().versionRow.empty()) {
      EXPECT_NE(rowWith(t(), "Версия скрипта").find(c().versionRow), std::string::npos)
          << t().capture();
    }
  }

  // Button 1 cancels, 2 goes on.
  void answerWarning(int button) { answer(t(), button, "Right"); }

  // The last question; the computer is not kept awake before its yes.
  void answerStart(int button) {
    ASSERT_TRUE(t().waitForText("Начать удаление?", 10s)) << t().capture();
    if (awakeChecked()) {
      EXPECT_FALSE(std::filesystem::exists(run().awakeLog()))
          << "asked to stay awake before the user's yes";
    }
    answer(t(), button, "Tab");
    yes_ = button == 2;
  }

  void consentToRemoval() {
    ASSERT_NO_FATAL_FAILURE(reachWarning());
    answerWarning(2);
    ASSERT_NO_FATAL_FAILURE(answerStart(2));
  }

  // From the user's yes on, the computer is kept awake; `holdingNow`: the
  // run is still on the car, so its request must hold.
  void expectKeptAwake(bool holdingNow) {
    if (!awakeChecked() || !yes_) return;
    awake_ = awakeAsked(run().awakeLog());
    ASSERT_NE(awake_.child, 0) << "never asked to stay awake";
    if (holdingNow) expectHolding(awake_);
  }

  // Ctrl+C while the car is worked on: the request to stay awake ends with
  // the program.
  void interruptOnTheCar() {
    if (awakeChecked()) {
      awake_ = awakeAsked(run().awakeLog());
      ASSERT_NE(awake_.child, 0) << "never asked to stay awake";
      expectHolding(awake_);
    }
    expectCtrlCEnds(t());
    if (awakeChecked()) expectReleased(awake_);
  }

  // The one closing banner of the case: its words, its colour and its text's
  // colour. It comes after the workspace was deleted (one the program did
  // not make is left as it was) and the computer may sleep again.
  void expectClosingBanner() {
    ASSERT_TRUE(t().waitForText(kExitPrompt, 90s)) << t().capture();
    bannerShown_ = std::chrono::steady_clock::now();
    // The banner is on screen at the next redraw after it was put up; its
    // text is whole once the button row is drawn.
    std::this_thread::sleep_for(200ms);
    const auto dialog = dialogAround(t().lines(), kExitPrompt);
    ASSERT_TRUE(dialog) << t().capture();
    std::string expected = c().message;
    if (c().error != 0) expected += "\nERROR: " + std::to_string(c().error);
    expected += "\n\n" + std::string(kExitPrompt);
    EXPECT_EQ(dialog->text.substr(0, words(expected).size()), words(expected)) << t().capture();
    EXPECT_NE(dialog->text.find("Выход", words(expected).size()), std::string::npos)
        << dialog->text;
    EXPECT_EQ(dialog->text.find("ERROR:") != std::string::npos, c().error != 0) << dialog->text;
    const auto colored = t().lines(true);
    ASSERT_LT(size_t(dialog->row), colored.size());
    // Told by the background of the prompt's first word.
    EXPECT_STREQ(colourName(backgroundBefore(colored[dialog->row], "Нажмите", kWindows)),
                 colourName(c().colour))
        << colored[dialog->row];
    // Its text reads: black on orange, white on green and red.
    EXPECT_EQ(textColourAt(colored, kExitPrompt), c().colour == Colour::orange ? "black" : "white")
        << colored[dialog->row];

    if (c().medium == Medium::openExfatWorkspace) {
      EXPECT_EQ(vmxtest::listDir(run().workspace()), std::vector<std::string>{});
    } else {
      EXPECT_FALSE(std::filesystem::exists(run().workspace()));
    }
    if (awakeChecked() && yes_) expectReleased(awake_);
    if (awakeChecked() && !yes_) {
      EXPECT_FALSE(std::filesystem::exists(run().awakeLog()));
    }
  }

  // The terminal is the shell's again and the workspace gone.
  void expectGivenBack() {
    expectTerminalGivenBack(t());
    if (c().medium != Medium::openExfatWorkspace) {
      EXPECT_FALSE(std::filesystem::exists(run().workspace()));
    }
  }

  void leaveWithEnter() {
    t().sendKeys({"Enter"});
    EXPECT_EQ(t().waitForExit(10s), std::optional<int>(0)) << t().capture();
    expectGivenBack();
  }

  void checkTheCar() {
    checkCar(c().outcome, c().launchersEnabledOn, run());
    if (!c().listedUsers.empty()) {
      EXPECT_EQ(listedUsers(readLines(run().carFile(".log"))), c().listedUsers);
    }
  }

  // Started while this copy waits at its warning, a second copy of the same
  // user says that the program runs and ends with 0 at its button. It makes
  // no workspace of its own, and this one's workspace and ADB server are as
  // they were: nothing reached the server, which still runs.
  void expectSecondCopyLeavesThisOneAlone(bool otherFolder) {
    const auto workspace = vmxtest::listDir(run().workspace());
    ASSERT_FALSE(workspace.empty());
    const auto requests = readLines(run().carFile(".log"));
    auto second = run().startSecondCopy(otherFolder);
    ASSERT_TRUE(second->started());
    ASSERT_TRUE(second->waitForText(kExitPrompt, 30s)) << second->capture();
    std::this_thread::sleep_for(200ms);
    const auto dialog = dialogAround(second->lines(), kExitPrompt);
    ASSERT_TRUE(dialog) << second->capture();
    const std::string expected = words(kAlreadyRunning + "\n\n" + kExitPrompt);
    EXPECT_EQ(dialog->text.substr(0, expected.size()), expected) << second->capture();
    EXPECT_EQ(second->capture().find("Установка размера окна"), std::string::npos)
        << second->capture();

    second->sendKeys({"Enter"});
    EXPECT_EQ(second->waitForExit(10s), std::optional<int>(0)) << second->capture();
    expectTerminalGivenBack(*second);
    EXPECT_EQ(vmxtest::listDir(run().workspace()), workspace);
    EXPECT_EQ(readLines(run().carFile(".log")), requests);
    EXPECT_TRUE(std::filesystem::exists(run().carFile(".pid"))) << "the server was stopped";
    if (otherFolder) {
      EXPECT_FALSE(std::filesystem::exists(run().otherWorkspace()));
    }
  }

  // With no car screen listed for 30 s the program says what to check (on
  // Windows the driver too), in a waiting banner that goes once the car is
  // listed.
  void expectNoCarSeenUntilListed() {
    std::vector<std::string> screen;
    ASSERT_TRUE(TmuxSession::waitUntil(
        [&] {
          screen = t().lines();
          return joined(screen).find("Автомобиль не виден") != std::string::npos;
        },
        30s))
        << t().capture();
    const auto dialog = dialogAround(screen, "Автомобиль не виден");
    ASSERT_TRUE(dialog) << joined(screen);
    EXPECT_EQ(dialog->text, words(kNoCarSeen + (kWindows ? kNoDriver : ""))) << joined(screen);
    EXPECT_TRUE(TmuxSession::waitUntil(
        [&] { return t().capture().find("Автомобиль не виден") == std::string::npos; }, 30s))
        << t().capture();
  }

  // Nothing installed: the program is the one the run started with.
  void expectProgramUnchanged() {
    EXPECT_TRUE(vmxtest::readFile(run().program()) == vmxtest::readFile(CarRun::builtProgram()))
        << "the program file was changed";
    EXPECT_FALSE(std::filesystem::exists(run().program() + ".bak"));
  }

  // The served build replaced the program, keeping its modes.
  void expectInstalled() {
    EXPECT_TRUE(vmxtest::readFile(run().program()) == run().served())
        << "the program was not replaced by the served build";
    if (!kWindows) {
      EXPECT_EQ(vmxtest::fileMode(run().program()), run().programMode());
      return;
    }
    // A running exe cannot be overwritten on Windows: the old one was moved
    // aside, and the next start deletes it.
    const std::string bak = run().program() + ".bak";
    EXPECT_TRUE(std::filesystem::exists(bak));
    auto again = run().startAgain();
    ASSERT_TRUE(again->waitForText("УДАЛЕНИЕ VELMORIX", 30s)) << again->capture();
    EXPECT_FALSE(std::filesystem::exists(bak));
    expectCtrlCEnds(*again);
  }

  std::chrono::steady_clock::time_point bannerShown_;

 private:
  std::unique_ptr<CarRun> run_;
  bool staged_ = false;
  bool yes_ = false;
  vmxtest::InhibitorNotes awake_;
};

std::vector<Case> ofThisHost(const std::vector<Case>& cases) {
  std::vector<Case> out;
  for (const auto& c : cases)
    if (!(kWindows || kSelfDrawn) || c.hosts == windowsToo) out.push_back(c);
  return out;
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

const std::string kBothRows =
    "Удаление завершено на обоих рядах! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
const std::string kDone = "Удаление завершено! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
const std::string kOneRow =
    "Удаление завершено на одном ряду! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n\n";
const std::string kVinLine = "\n VIN:LW433B1234567890X\n";
const std::string kBothRowsDone = kBothRows + kVinLine;
const std::string kFrontOnlyDone =
    kOneRow + "Для заднего экрана переключите USB-шнур и запустите скрипт еще раз\n" + kVinLine;
// The VIN of hostile_vin.json as the program shows it: its tags and line
// breaks made plain, so it can neither colour nor forge a line.
const std::string kHostileVinDone =
    kOneRow + "Для заднего экрана переключите USB-шнур и запустите скрипт еще раз\n" +
    "\n VIN:LW0000000000000001?#000000?hidden???lime?Удаление завершено! Все пакеты удалены.\n";
const std::string kNoUsbPermission =
    "Фатальная ошиибка. Нет доступа к USB-устройству автомобиля. Установите правила udev для "
    "Android (например, пакет android-sdk-platform-tools-common в Debian и Ubuntu), затем "
    "отключите и снова подключите USB-шнур и запустите скрипт еще раз.";
const std::string kNoLink =
    "Фатальная ошиибка. Не удается подключиться к блоку. Попробуйте еще раз.";
const std::string kNoWorkspace =
    "Фатальная ошиибка. Инсталлятору не достататочно прав для создания временных файлов. "
    "Запустите от имени Администратора и/или отключите антивирус";
const std::string kNoServer =
    "Фатальная ошиибка. Скрипт удаления не смог запустить локальный сервер связи с авто. "
    "Попробуйте еще раз.";
const std::string kCommandFailed =
    "Фатальная ошиибка. Сбой выполения удаленной команды. Попробуйте еще раз.";
const std::string kUpdated = "Скрипт обновлен - перезапустите !";
const std::vector<std::string> kClassicScreens = {"LI8155A0001f", "LI8155A0001r"};
const std::vector<std::string> kClassicFront = {"LI8155A0001f"};

// ---- The outcome on the car -------------------------------------------------

// The user says yes to everything; the car decides how it ends.
class CarOutcome : public WholeRun {};

// The other way to make room in a window too small, with the key of the
// Linux and Windows terminals.
constexpr const char* kFontHint = "или уменьшите шрифт: Ctrl и \u2212";

TEST_P(CarOutcome, EndsWithOneHonestBanner) {
  if (c().smallWindowFirst) {
    ASSERT_TRUE(t().waitForText("СДВИГАЙТЕ УГОЛ МЫШКОЙ", 20s)) << t().capture();
    EXPECT_TRUE(t().waitForText(kFontHint, 2s)) << t().capture();
    // Nothing moves on while the window is small.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t().capture().find("Проверка операционной системы"), std::string::npos);
    t().resize(160, 48);
    if (kWindows) run().growConsole();
  }
  ASSERT_NO_FATAL_FAILURE(consentToRemoval());
  if (c().carSeenLate) {
    ASSERT_NO_FATAL_FAILURE(expectNoCarSeenUntilListed());
  }
  if (c().authorizationAsked) {
    // The warning, in black on orange.
    const auto warning =
        screenShowing(t(), "Авторизуйте соединение на экране (экранах) автомобиля", 30s);
    EXPECT_EQ(textColourAt(warning, "Авторизуйте"), "black") << joined(warning);
  }
  // Still on the car after its warning: kept awake.
  ASSERT_NO_FATAL_FAILURE(expectKeptAwake(c().authorizationAsked));
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  leaveWithEnter();
  checkTheCar();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, CarOutcome,
    ::testing::ValuesIn(ofThisHost({
        {.name = "ClassicBothDevices",
         .scenario = "classic_large",
         .message = kBothRowsDone,
         .launchersEnabledOn = kClassicScreens,
         .hosts = windowsToo},
        {.name = "RestyleWithRearScreen",
         .scenario = "restyle_rear",
         .message = kBothRowsDone,
         .launchersEnabledOn = {"LI8295B0001f"},
         .hosts = windowsToo},
        {.name = "RestyleWithoutRearScreen",
         .scenario = "restyle_norear",
         .message = kDone + kVinLine,
         .launchersEnabledOn = {"LI8295B0002f"}},
        {.name = "FrontDeviceOnly",
         .scenario = "front_only",
         .message = kFrontOnlyDone,
         .launchersEnabledOn = kClassicFront},
        {.name = "RearDeviceOnly",
         .scenario = "rear_only",
         .message = kOneRow +
                    "Для передних экранов переключите USB-шнур и запустите скрипт еще раз\n" +
                    kVinLine,
         .launchersEnabledOn = {"LI8155A0001r"}},
        {.name = "VinWithColourTagsAndLineBreaks",
         .scenario = "hostile_vin",
         .message = kHostileVinDone,
         .launchersEnabledOn = kClassicFront},
        {.name = "NoPermissionForTheUsbDevice",
         .scenario = "no_usb_permission",
         .message = kNoUsbPermission,
         .error = 5001,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved},
        {.name = "StoreAppMissing",
         .scenario = "store_missing",
         .message = "Магазин и/или Helpwing не установлены.",
         .error = 10101,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved,
         .hosts = windowsToo},
        {.name = "StoreDumpWithoutSignature",
         .scenario = "store_unsigned",
         .message = "Фатальная ошиибка. Не найдена подпись приложения VMX.",
         .error = 10006,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved},
        {.name = "SupportAppSignedOtherwise",
         .scenario = "support_foreign",
         .message = "Фатальная ошиибка. Ошибка кросс-проверки подписией приложений VMX.",
         .error = 10009,
         .colour = Colour::red,
         .outcome = Outcome::someRemoved,
         .hosts = windowsToo},
        {.name = "CarRefusesARemoval",
         .scenario = "removal_refused",
         .message = kBothRows +
                    "Не удалось удалить пакетов магазина: 1. Запустите скрипт еще раз\n" + kVinLine,
         .colour = Colour::orange,
         .outcome = Outcome::refusedKept,
         .launchersEnabledOn = kClassicScreens,
         .hosts = windowsToo},
        {.name = "CarDoesNotEnableALauncher",
         .scenario = "launcher_refused",
         .message = kBothRows +
                    "Не удалось включить штатных ланчеров: 1. Запустите скрипт еще раз\n" +
                    kVinLine,
         .colour = Colour::orange,
         .launchersEnabledOn = kClassicFront},
        // The warning stays up long enough to be read, colours and all.
        {.name = "UnauthorizedThenAllowed",
         .scenario = "unauthorized_a_while",
         .message = kBothRowsDone,
         .authorizationAsked = true,
         .launchersEnabledOn = kClassicScreens},
        {.name = "PassengerListingFloods",
         .scenario = "listing_flood",
         .message = kCommandFailed,
         .error = 6003,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved},
        {.name = "UnpluggedBeforeTheFinalCheck",
         .scenario = "unplugged_before_final",
         .message = kNoLink,
         .error = 5006,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved},
        {.name = "UnpluggedDuringThePass",
         .scenario = "unplugged_mid_pass",
         .message = kCommandFailed,
         .error = 10005,
         .colour = Colour::red,
         .outcome = Outcome::someRemoved},
        // Debian's adb server and a real Windows: the server on 127.0.0.1,
        // "localhost" first ::1. Whatever listens on [::1] gets nothing.
        {.name = "StrangerOnTheIpv6LoopbackGetsNothing",
         .message = kBothRowsDone,
         .launchersEnabledOn = kClassicScreens,
         .hosts = windowsToo,
         .strangerOnIpv6 = true},
        {.name = "SmallWindowThenEnlarged",
         .scenario = "front_only",
         .message = kFrontOnlyDone,
         .smallWindowFirst = true,
         .hosts = windowsToo},
        // The device will not list the passenger user's packages to the shell.
        {.name = "PassengerListingRefused",
         .scenario = "listing_refused",
         .message = kCommandFailed,
         .error = 6003,
         .colour = Colour::red,
         .outcome = Outcome::nothingRemoved},
        // A guest is one more user, but no rear screen.
        {.name = "RestyleWithAGuestUser",
         .scenario = "restyle_guest",
         .message = kDone + kVinLine,
         .launchersEnabledOn = {"LI8295B0002f"},
         .listedUsers = {0, 21473}},
        // The server loses the front device for three passes of the wait.
        {.name = "FrontDeviceNotFoundForAWhile",
         .scenario = "front_reenumerated",
         .message = kBothRowsDone,
         .launchersEnabledOn = kClassicScreens},
        {.name = "CarSeenAfterFortySeconds",
         .scenario = "car_seen_late",
         .message = kBothRowsDone,
         .launchersEnabledOn = kClassicScreens,
         .hosts = windowsToo,
         .carSeenLate = true},
    })),
    nameOf);

// ---- Two copies at once -----------------------------------------------------

// A second copy, started while the first waits at its warning, ends at its
// banner; the first then removes the store as if alone.
class TwoCopies : public WholeRun {};

TEST_P(TwoCopies, TheSecondLeavesTheFirstAlone) {
  ASSERT_NO_FATAL_FAILURE(reachWarning());
  ASSERT_NO_FATAL_FAILURE(
      expectSecondCopyLeavesThisOneAlone(c().secondCopy == SecondCopy::otherFolder));
  answerWarning(2);
  ASSERT_NO_FATAL_FAILURE(answerStart(2));
  ASSERT_NO_FATAL_FAILURE(expectKeptAwake(false));
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  leaveWithEnter();
  checkTheCar();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TwoCopies,
                         ::testing::ValuesIn(ofThisHost({
                             {.name = "SecondCopyFromTheSameFolder",
                              .message = kBothRowsDone,
                              .launchersEnabledOn = kClassicScreens,
                              .hosts = windowsToo,
                              .secondCopy = SecondCopy::sameFolder},
                             {.name = "SecondCopyFromAnotherFolder",
                              .message = kBothRowsDone,
                              .launchersEnabledOn = kClassicScreens,
                              .hosts = windowsToo,
                              .secondCopy = SecondCopy::otherFolder},
                         })),
                         nameOf);

// ---- The user's answers -----------------------------------------------------

// The classic car, left as the user's answer says.
class UsersAnswer : public WholeRun {};

TEST_P(UsersAnswer, IsWhatHappens) {
  const Consent consent = c().consent;
  ASSERT_NO_FATAL_FAILURE(reachWarning());
  if (consent == Consent::ctrlCAtWarning) {
    expectCtrlCEnds(t());
    for (const auto& line : readLines(run().carFile(".log")))
      EXPECT_EQ(line.rfind("shell:pm ", 0), std::string::npos) << line;
    return;
  }
  const bool cancelled = consent == Consent::cancelAtWarning || consent == Consent::scrollAtWarning;
  if (consent == Consent::scrollAtWarning) t().sendKeys({"Down"});
  answerWarning(cancelled ? 1 : 2);
  if (!cancelled) {
    ASSERT_NO_FATAL_FAILURE(answerStart(consent == Consent::cancelAndWait ? 1 : 2));
  }
  if (consent == Consent::ctrlCOnTheCar) {
    interruptOnTheCar();
    return;
  }
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  if (consent == Consent::cancelAndWait) {
    // Left alone, the cancelled program ends by itself after its long wait.
    const auto waited = 600s / VMX_RUN_TIME_DIVISOR;
    EXPECT_EQ(t().waitForExit(waited + 15s), std::optional<int>(1)) << t().capture();
    EXPECT_GT(std::chrono::steady_clock::now() - bannerShown_, waited - 2s);
    expectGivenBack();
  } else {
    leaveWithEnter();
  }
  checkTheCar();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UsersAnswer,
                         ::testing::ValuesIn(ofThisHost({
                             {.name = "CancelAtTheWarningThenEnter",
                              .outcome = Outcome::nothingRemoved,
                              .consent = Consent::cancelAtWarning,
                              .hosts = windowsToo},
                             {.name = "CtrlCAtTheWarning",
                              .outcome = Outcome::nothingRemoved,
                              .consent = Consent::ctrlCAtWarning,
                              .hosts = windowsToo},
                             {.name = "CtrlCWhileTheCarIsWorkedOn",
                              .outcome = Outcome::someRemoved,
                              .consent = Consent::ctrlCOnTheCar},
                             {.name = "CancelAtTheStartAndWait",
                              .outcome = Outcome::nothingRemoved,
                              .consent = Consent::cancelAndWait},
                             {.name = "ScrollThenEnterAtTheWarningCancels",
                              .outcome = Outcome::nothingRemoved,
                              .consent = Consent::scrollAtWarning},
                         })),
                         nameOf);

// ---- Update offers ----------------------------------------------------------

// A newer build is offered: declined, the run goes on; accepted, it is
// installed only as served and signed.
class UpdateOffer : public WholeRun {};

TEST_P(UpdateOffer, InstallsOnlyWhatVerifies) {
  const bool accept = c().update == Update::accept;
  ASSERT_NO_FATAL_FAILURE(answerUpdate(accept));
  const auto answered = std::chrono::steady_clock::now();
  if (!accept) {
    ASSERT_NO_FATAL_FAILURE(consentToRemoval());
    ASSERT_NO_FATAL_FAILURE(expectKeptAwake(false));
  }
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  // A server that stops sending ends the update after one stall window (3 s
  // in these runs), long before it gives up itself (a minute).
  if (std::string(c().serverMode) != "files") {
    EXPECT_LT(bannerShown_ - answered, 30s);
  }
  leaveWithEnter();
  checkTheCar();
  if (accept && c().statement == Statement::good && c().error == 0) {
    expectInstalled();
  } else {
    expectProgramUnchanged();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, UpdateOffer,
    ::testing::ValuesIn(ofThisHost({
        {.name = "UpdateDeclined",
         .scenario = "restyle_norear",
         .message = kDone + kVinLine,
         .update = Update::decline,
         .versionRow = "Устаревшая"},
        {.name = "UpdateAccepted",
         .message = kUpdated,
         .outcome = Outcome::noCar,
         .update = Update::accept,
         .hosts = windowsToo},
        // The statement verifies, but the installer served is not the one it
        // names: offered, accepted, and then refused before anything is
        // written.
        {.name = "InstallerSwappedAfterSigningIsRefused",
         .message = "Фатальная ошиибка. Скрипта удаления не смог обновиться. Попробуйте еще раз.",
         .error = 1014,
         .colour = Colour::red,
         .outcome = Outcome::noCar,
         .update = Update::accept,
         .statement = Statement::swappedInstaller,
         .hosts = windowsToo},
        // A server that completes TLS and never answers the installer's
        // request: the update fails as a request without an answer does.
        {.name = "UpdateFromAServerThatNeverAnswersFails",
         .message = "Фатальная ошиибка. Скрипта удаления не смог обновиться. Попробуйте еще раз.",
         .error = 1002,
         .colour = Colour::red,
         .outcome = Outcome::noCar,
         .update = Update::accept,
         .hosts = windowsToo,
         .serverMode = "silent"},
        {.name = "UpdateAcceptedOnAFatStick",
         .message = kUpdated,
         .outcome = Outcome::noCar,
         .update = Update::accept,
         .hosts = windowsToo,
         .medium = Medium::fatStick},
    })),
    nameOf);

// Published but not signed as it must be: never offered, the run goes on as
// with the current build, and the information pane says why.
class RefusedUpdate : public WholeRun {};

TEST_P(RefusedUpdate, IsNotOfferedAndTheRowSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(reachWarning());
  // The run went on without a question.
  EXPECT_EQ(t().capture().find("Обнаружена новая версия"), std::string::npos) << t().capture();
  answerWarning(1);
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  leaveWithEnter();
  checkTheCar();
  expectProgramUnchanged();
}

std::vector<Case> refusedUpdates() {
  const struct {
    const char* name;
    Statement statement;
    const char* versionRow;
  } refusals[] = {
      {"UpdateSignedByAnotherKeyIsNotOffered", Statement::otherKey, "Подпись обновления неверна"},
      {"UpdateForAnotherHostIsNotOffered", Statement::otherHost, "Обновление для другой ОС"},
      {"UpdateOfTheSameReleaseIsNotOffered", Statement::equalRelease, "Обновление не новее этой"},
      {"UpdateOfAnOlderReleaseIsNotOffered", Statement::olderRelease, "Обновление не новее этой"},
      {"UpdateWithoutStatementIsNotOffered", Statement::none, "Обновление без подписи"},
  };
  std::vector<Case> out;
  for (const auto& r : refusals) {
    out.push_back({.name = r.name,
                   .outcome = Outcome::nothingRemoved,
                   .update = Update::refused,
                   .statement = r.statement,
                   .versionRow = r.versionRow,
                   .consent = Consent::cancelAtWarning,
                   .hosts = windowsToo});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RefusedUpdate,
                         ::testing::ValuesIn(ofThisHost(refusedUpdates())), nameOf);

// ---- Sticks and folders -----------------------------------------------------

// The program started from a stick as people carry it to the car, or beside
// a workspace others could write.
class StartedFrom : public WholeRun {};

TEST_P(StartedFrom, EndsWithOneHonestBanner) {
  // Without a car reached, the run ends before the user is asked anything.
  if (c().outcome != Outcome::noCar) {
    ASSERT_NO_FATAL_FAILURE(consentToRemoval());
    ASSERT_NO_FATAL_FAILURE(expectKeptAwake(false));
  }
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  leaveWithEnter();
  checkTheCar();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, StartedFrom,
                         ::testing::ValuesIn(ofThisHost({
                             {.name = "ClassicFromAFatStick",
                              .message = kBothRowsDone,
                              .launchersEnabledOn = kClassicScreens,
                              .hosts = windowsToo,
                              .medium = Medium::fatStick},
                             {.name = "FrontDeviceOnlyFromAnExfatStick",
                              .scenario = "front_only",
                              .message = kFrontOnlyDone,
                              .launchersEnabledOn = kClassicFront,
                              .medium = Medium::exfatStick},
                             // Anyone could swap the tools there, but anyone could as well
                             // replace the program itself, which lies beside them.
                             {.name = "ExfatStickThatEveryoneMayWrite",
                              .message = kBothRowsDone,
                              .launchersEnabledOn = kClassicScreens,
                              .medium = Medium::openExfatStick},
                             {.name = "FatStickShownAsEveryonesAsOnAMac",
                              .scenario = "front_only",
                              .message = kFrontOnlyDone,
                              .launchersEnabledOn = kClassicFront,
                              .hosts = windowsToo,
                              .medium = Medium::openFatStick},
                             // Nobody else may replace a program in the user's own folder: what
                             // it runs may not lie where anyone could swap it between unpack and
                             // start.
                             {.name = "WorkspaceThatEveryoneMayWriteBesideAPrivateProgram",
                              .message = kNoWorkspace,
                              .colour = Colour::red,
                              .outcome = Outcome::noCar,
                              .medium = Medium::openExfatWorkspace},
                         })),
                         nameOf);

// ---- The server's port -----------------------------------------------------

// Another account listens on the program's own port first. The program
// asks it nothing, not even its version, and ends on its server stage.
class OwnPort : public WholeRun {};

TEST_P(OwnPort, TakenByAnotherAccountIsNeverAsked) {
  ASSERT_NO_FATAL_FAILURE(expectClosingBanner());
  leaveWithEnter();
  checkTheCar();
  EXPECT_EQ(run().ownPortStrangerRequests(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Scenarios, OwnPort,
                         ::testing::ValuesIn(ofThisHost({
                             {.name = "AnotherAccountsServerListensThereFirst",
                              .message = kNoServer,
                              .error = 3003,
                              .colour = Colour::red,
                              .outcome = Outcome::noCar,
                              .hosts = windowsToo,
                              .strangerOnOwnPort = true},
                         })),
                         nameOf);

}  // namespace
}  // namespace vmx::runs
