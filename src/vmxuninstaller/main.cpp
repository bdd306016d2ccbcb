// Start-up: set up the HTTPS client, ask for a 160x48 window, build the
// screen, start the redraw task and the workflow, and give this thread to
// the event loop.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "https/client.h"
#include "os/self_path.h"
#include "removal/playbook.h"
#include "term/application.h"
#include "term/terminal.h"
#include "ui/app.h"
#include "ui/layout.h"
#include "ui/redraw.h"
#include "vmxuninstaller/ui_runner.h"

int main(int /*argc*/, char** argv) {
  // Before any thread. Without it the update check finds no server and
  // the run goes on offline.
  https::initialize();
  os::recordStartPath(argv[0]);
  vmx::isWinSizeOK.store(false);
  term::requestWindowSize(160, 48);

  vmx::uiApp = std::make_unique<term::Application>(term::makeTerminalBackend());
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
