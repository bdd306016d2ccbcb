// The terminal application of the process and the screen elements that the
// layout creates and the banners replace.
#pragma once

#include <atomic>
#include <memory>

#include "term/application.h"
#include "term/box.h"
#include "term/modal.h"
#include "term/pages.h"

namespace vmx {

// Set by main before the tasks start; empty in unit tests without a screen.
extern std::unique_ptr<term::Application> uiApp;
extern std::shared_ptr<term::Pages> ui_pages;
// Replaced by every banner, on the event loop only.
extern std::shared_ptr<term::Modal> ui_modal;
extern std::shared_ptr<term::Box> main_box;
extern std::shared_ptr<term::Box> info_box;

// Whether the process pane was large enough at its last draw.
extern std::atomic<bool> isWinSizeOK;

// Ends the program with `status`, giving the terminal back first. Any task.
[[noreturn]] void exitProgram(int status);

// Leaves full-screen mode now (any task, any number of times), e.g. so that a
// last message written to standard error before the process ends stays
// readable. The screen is not drawn again afterwards.
void giveTerminalBack();

}  // namespace vmx
