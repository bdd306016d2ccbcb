// The terminal application of the process and the screen elements that the
// layout creates and the banners replace.
#pragma once

#include <atomic>
#include <memory>
#include <string>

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

// Ends the program with `status` after writing `line` to standard error on
// the terminal given back (on the full screen the line would go with it).
// Any task; the screen is not drawn again.
[[noreturn]] void exitWithLastLine(const std::string& line, int status);

}  // namespace vmx
