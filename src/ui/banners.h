// Modal banners and questions, shown over the main screen. Called from the
// workflow task; the button handlers run on the event loop.
#pragma once

#include <cstdint>
#include <string>

namespace vmx {

// Stays until the caller hides the "modal" page or another banner replaces it.
void ShowWaitForBanner(const std::string& txt, int64_t level);

// Blocks until a button is pressed; 1 for the first button, 2 for the second.
int ShowQuestionBanner(const std::string& txt, const std::string& txt1, const std::string& txt2);
int ShowQuestionBannerW(const std::string& txt, const std::string& txt1, const std::string& txt2);

// The closing banner: stops the own ADB server, deletes the workspace, shows
// the message (with the error line) and an exit button that ends the process.
void ShowInfoBanner(const std::string& txt, int64_t level);

// Takes any banner off the screen.
void hideModalPage();

}  // namespace vmx
