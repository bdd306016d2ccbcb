// The program's screen on a headless terminal, its loop on a thread of its
// own: uiApp, the layout and the redraw request as main sets them up.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/text.h"
#include "term/headless_backend.h"
#include "ui/app.h"
#include "ui/banners.h"
#include "ui/layout.h"
#include "ui/records.h"
#include "ui/redraw.h"

namespace vmx {

class HeadlessApp : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRecords();
    resetBanners();
    resetRunState();
    auto backend = std::make_unique<term::HeadlessBackend>(160, 48);
    headless = backend.get();
    uiApp = std::make_unique<term::Application>(std::move(backend));
    constructBaseUI(*uiApp);
    installRedrawRequester();
    loop = std::thread([] {
      std::string error;
      uiApp->run(&error);
    });
  }

  void TearDown() override {
    uiApp->stop();
    loop.join();
    setRedrawRequester(nullptr);
    uiApp.reset();
    resetRecords();
    resetBanners();
    resetRunState();
  }

  term::Screen screen() const { return headless->lastScreen(); }

  bool screenHas(const std::string& text) const {
    term::Screen s = screen();
    for (int y = 0; y < s.height(); ++y) {
      if (s.rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Redraws come at least once per update; waits for one that shows text.
  bool waitFor(const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (screenHas(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The colour behind the first cell of text on the screen.
  term::Color backgroundAt(const std::string& text) const {
    term::Screen s = screen();
    for (int y = 0; y < s.height(); ++y) {
      std::string row = s.rowText(y);
      size_t at = row.find(text);
      if (at == std::string::npos) continue;
      int x = int(utf8Length(row.substr(0, at)));
      return s.at(x, y).bg;
    }
    return term::colors::defaultColor;
  }

  term::HeadlessBackend* headless = nullptr;
  std::thread loop;
};

}  // namespace vmx
