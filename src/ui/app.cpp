#include "ui/app.h"

#include <chrono>
#include <cstdio>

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

void exitWithLastLine(const std::string& line, int status) {
  auto last = [line, status] {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // The other tasks are still running: end without tearing down globals
    // under them.
    exitProgram(status);
  };
  if (term::Application* app = uiApp.get()) {
    // Between two jobs of the loop, so that no screen update is cut in two.
    // A loop that does not come to it soon must not hold the caller.
    app->stopWithTerminalRestored(last, std::chrono::seconds(2));
  } else {
    term::restoreTerminalNow();
    last();
  }
  exitProgram(status);
}

}  // namespace vmx
