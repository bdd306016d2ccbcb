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

// A closing banner for a run that must leave everything as it found it
// (another copy's server and workspace): it stops no server and deletes
// nothing, whatever the run's state says.
void ShowNoticeBanner(const std::string& txt, int64_t level);

// Takes any banner off the screen.
void hideModalPage();

}  // namespace vmx

// ---- Inspection and test seams ----------------------------------------
#include <functional>
#include <vector>

namespace vmx {

// The banner as last shown (kept with or without a running application).
struct BannerState {
  bool visible = false;
  std::string text;  // with the error line and exit prompt of a closing banner
  int64_t level = 0;
  std::vector<std::string> buttons;
};
BannerState currentBanner();

// When set, questions are answered by this function (1 or 2) instead of the
// user. Needed where no application runs; empty function to unset.
void setQuestionAnswerer(std::function<int(const std::string& txt)> answerer);

// What the closing banner's button does; by default exitProgram. Tests
// replace it so that pressing the button does not end the test program.
void setExitAction(std::function<void(int status)> action);

// Back to the start state: no banner, no answerer, default exit action.
void resetBanners();

}  // namespace vmx
