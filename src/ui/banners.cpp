#include "ui/banners.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "adb/client.h"
#include "os/tree_removal.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/app.h"
#include "ui/level_colors.h"
#include "ui/records.h"

namespace vmx {
namespace {

constexpr std::chrono::milliseconds kWorkspaceRemovalLimit{5000};

std::mutex stateMutex;
BannerState state;
std::function<int(const std::string&)> answerer;
std::function<void(int)> exitAction;

std::function<int(const std::string&)> currentAnswerer() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return answerer;
}

void recordBanner(bool visible, const std::string& text, int64_t level,
                  const std::vector<std::string>& buttons) {
  std::lock_guard<std::mutex> lock(stateMutex);
  state = BannerState{visible, text, level, buttons};
}

void runExitAction(int status) {
  std::function<void(int)> action;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    action = exitAction;
  }
  if (action) {
    action(status);
  } else {
    exitProgram(status);
  }
}

// The page stack is changed only on the event loop, so no draw sees it
// half-changed. Without an application only the recorded state changes.
void showBanner(const std::string& text, int64_t level, term::Color background,
                const std::vector<std::string>& buttons, std::optional<term::Color> buttonColor,
                term::Modal::DoneFunc done) {
  recordBanner(true, text, level, buttons);
  if (!uiApp) return;
  uiApp->queueUpdateDraw([=] {
    if (!ui_pages) return;
    ui_pages->removePage("modal");
    auto modal = std::make_shared<term::Modal>();
    modal->setText(text);
    modal->addButtons(buttons);
    modal->setBackgroundColor(background);
    if (buttonColor) modal->setButtonColor(*buttonColor);
    if (done) modal->setDoneFunc(done);
    ui_modal = modal;
    ui_pages->addPage("modal", modal, true, true);
    ui_pages->sendToFront("modal");
  });
}

int askQuestion(const std::string& txt, const std::string& txt1, const std::string& txt2,
                term::Color color) {
  auto retcode = std::make_shared<std::atomic<int>>(0);
  showBanner(txt, InfoNeutal, color, {txt1, txt2}, color,
             [retcode, txt1, txt2](int, const std::string& buttonLabel) {
               if (buttonLabel == txt1) {
                 retcode->store(1);
               } else if (buttonLabel == txt2) {
                 retcode->store(2);
               }
             });
  while (retcode->load() == 0) {
    if (auto answer = currentAnswerer()) {
      int a = answer(txt);
      if (a == 1 || a == 2) {
        retcode->store(a);
        break;
      }
    }
    sleepFor(std::chrono::milliseconds(50));
  }
  hideModalPage();
  return retcode->load();
}

// The message with its error line and exit prompt, and the button that
// ends the program.
void showExitBanner(const std::string& txt, int64_t level) {
  std::string message = txt;
  if (gError != 0 && (gError < 8000 || gError > 8999)) {
    message += "\nERROR: " + std::to_string(gError);
  }
  message += "\n\nНажмите ENTER для выхода";
  showBanner(message, level, levelColor(level), {"Выход"}, std::nullopt,
             [](int, const std::string& buttonLabel) {
               if (buttonLabel == "Выход") runExitAction(0);
             });
}

}  // namespace

void ShowWaitForBanner(const std::string& txt, int64_t level) {
  showBanner(txt, level, levelColor(level), {}, std::nullopt, nullptr);
}

int ShowQuestionBanner(const std::string& txt, const std::string& txt1, const std::string& txt2) {
  return askQuestion(txt, txt1, txt2, term::colors::yellowGreen);
}

int ShowQuestionBannerW(const std::string& txt, const std::string& txt1, const std::string& txt2) {
  return askQuestion(txt, txt1, txt2, term::colors::red);
}

void ShowInfoBanner(const std::string& txt, int64_t level) {
  if (adbClient) {
    [[maybe_unused]] auto killed = adbClient->kill();
    sleepFor(std::chrono::seconds(2));
  }
  // Only that directory goes: a link there, or inside, is never followed.
  // The server may still be exiting after the wait, and on Windows its
  // program file stays until it has; a few seconds more are enough.
  if (!tmpDirPath.empty()) (void)os::removeDirectoryTreeWithin(tmpDirPath, kWorkspaceRemovalLimit);
  showExitBanner(txt, level);
}

void ShowNoticeBanner(const std::string& txt, int64_t level) {
  showExitBanner(txt, level);
}

void hideModalPage() {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    state.visible = false;
  }
  if (!uiApp) return;
  uiApp->queueUpdateDraw([] {
    if (ui_pages) ui_pages->hidePage("modal");
  });
}

BannerState currentBanner() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return state;
}

void setQuestionAnswerer(std::function<int(const std::string&)> a) {
  std::lock_guard<std::mutex> lock(stateMutex);
  answerer = std::move(a);
}

void setExitAction(std::function<void(int)> action) {
  std::lock_guard<std::mutex> lock(stateMutex);
  exitAction = std::move(action);
}

void resetBanners() {
  std::lock_guard<std::mutex> lock(stateMutex);
  state = BannerState{};
  answerer = nullptr;
  exitAction = nullptr;
}

}  // namespace vmx
