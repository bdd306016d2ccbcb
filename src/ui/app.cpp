#include "ui/app.h"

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

}  // namespace vmx
