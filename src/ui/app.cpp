#include "ui/app.h"

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "term/terminal_guard.h"

namespace vmx {

std::unique_ptr<term::Application> uiApp;
std::shared_ptr<term::Pages> ui_pages;
std::shared_ptr<term::Modal> ui_modal;
std::shared_ptr<term::Box> main_box;
std::shared_ptr<term::Box> info_box;
std::atomic<bool> isWinSizeOK{false};

void exitProgram(int status) {
  term::exitProcess(status);
}

void giveTerminalBack() {
  static std::mutex oneAtATime;
  static bool loopHeld = false;
  std::lock_guard<std::mutex> lock(oneAtATime);
  term::Application* app = uiApp.get();
  if (!loopHeld && app != nullptr && !app->hasEnded() && !app->isLoopThread()) {
    // Restored on the loop itself, so that no screen update is cut in two,
    // and the loop stays in that job: nothing is drawn over the terminal
    // once it is given back. The process is about to end.
    auto restored = std::make_shared<std::promise<void>>();
    std::future<void> done = restored->get_future();
    std::thread([app, restored] {
      app->queueUpdateDraw([restored] {
        term::restoreTerminalNow();
        restored->set_value();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      });
      // Only a job the ended loop dropped comes back here.
      restored->set_value();
    }).detach();
    // A loop that never takes the job must not hold the caller for ever.
    loopHeld = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  }
  term::restoreTerminalNow();
}

}  // namespace vmx
