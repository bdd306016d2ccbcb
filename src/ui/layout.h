// The screen: a bordered grid with the red header, the process pane, the
// information pane and the title line, in a page stack whose "modal" page
// holds the banners.
#pragma once

#include <memory>
#include <string>

#include "term/application.h"
#include "term/text_view.h"

namespace vmx {

// The four lines of the header, each 30 columns wide, after a red tag.
extern const char* const kHeaderText;
extern const char* const kTitleText;

// Builds the screen once, before the event loop runs, and makes the page
// stack the application's root.
void constructBaseUI(term::Application& app);

// A centred text view with colour tags interpreted.
std::shared_ptr<term::TextView> newPrimitiveW(const std::string& text);

}  // namespace vmx
