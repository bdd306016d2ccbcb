// Start-up: ask for a 160x48 window, build the screen, start the redraw task
// and the workflow, and give this thread to the event loop.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "os/self_path.h"
#include "removal/playbook.h"
#include "term/application.h"
#include "term/ncurses_backend.h"
#include "ui/app.h"
#include "ui/layout.h"
#include "ui/redraw.h"
#include "vmxuninstaller/ui_runner.h"

namespace {

// xterm's request to resize the text area to 48 rows by 160 columns. Written
// straight to the descriptor: nothing else may reach the terminal first.
void requestWindowSize() {
  static const char kResize[] = "\x1b[8;48;160t";
  const char* p = kResize;
  size_t left = sizeof kResize - 1;
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

}  // namespace

int main(int /*argc*/, char** argv) {
  os::recordStartPath(argv[0]);
  vmx::isWinSizeOK.store(false);
  requestWindowSize();

  vmx::uiApp = std::make_unique<term::Application>(std::make_unique<term::NcursesBackend>());
  vmx::constructBaseUI(*vmx::uiApp);
  vmx::installRedrawRequester();

  std::thread(vmx::installUIRunner).detach();
  std::thread(vmx::installMainPlayBook).detach();

  std::string error;
  if (!vmx::uiApp->run(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    vmx::exitProgram(2);
  }
  // The tasks are still running and never joined: end here rather than let
  // static destruction pull the records away from under them.
  vmx::exitProgram(0);
}
