// A full screen of the toolkit through a real terminal back end (the Windows
// console, or a POSIX one), to watch and drive it by hand or from a test:
// boxes, every named colour, Cyrillic, and a frame that reaches the
// bottom-right cell. It shows the last key typed; Escape ends it with 0,
// Ctrl+C as the program does.
//   DEMO            the terminal, at the size it has
//   DEMO --print W H  the same drawing on a headless screen, as UTF-8 rows,
//                     for comparison
//   DEMO --fail       ends at once with a last error line
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "term/application.h"
#include "term/box.h"
#include "term/print.h"
#include "term/screen.h"
#include "term/terminal.h"
#include "term/terminal_guard.h"

namespace {

using namespace term;

const char* keyName(const KeyEvent& k) {
  switch (k.key) {
    case Key::enter:
      return "enter";
    case Key::tab:
      return "tab";
    case Key::backtab:
      return "backtab";
    case Key::up:
      return "up";
    case Key::down:
      return "down";
    case Key::left:
      return "left";
    case Key::right:
      return "right";
    case Key::escape:
      return "escape";
    case Key::ctrlC:
      return "ctrl-c";
    case Key::rune:
      return "rune";
    default:
      return "other";
  }
}

class Demo : public Primitive {
 public:
  explicit Demo(Application* app) : app_(app) {}

  void draw(Screen& s) override {
    const int w = s.width();
    const int h = s.height();
    if (w < 2 || h < 2) return;
    s.fill(Rect{0, 0, w, h}, Cell{U' ', colors::white, colors::navy});
    // The frame's corners include the bottom-right cell of the screen.
    for (int x = 1; x < w - 1; ++x) {
      s.setChar(x, 0, U'─', colors::yellow);
      s.setChar(x, h - 1, U'─', colors::yellow);
    }
    for (int y = 1; y < h - 1; ++y) {
      s.setChar(0, y, U'│', colors::yellow);
      s.setChar(w - 1, y, U'│', colors::yellow);
    }
    s.setChar(0, 0, U'┌', colors::yellow);
    s.setChar(w - 1, 0, U'┐', colors::yellow);
    s.setChar(0, h - 1, U'└', colors::yellow);
    s.setChar(w - 1, h - 1, U'┘', colors::yellow);
    print(s, "[white]Удаление приложения — проверка консоли[-]", 1, 1, w - 2, Align::center,
          colors::white);
    static const struct {
      const char* name;
      Color c;
    } kColors[] = {{"red", colors::red},           {"lime", colors::lime},
                   {"yellow", colors::yellow},     {"orange", colors::orange},
                   {"aqua", colors::aqua},         {"lightCyan", colors::lightCyan},
                   {"darkGray", colors::darkGray}, {"yellowGreen", colors::yellowGreen},
                   {"fuchsia", colors::fuchsia},   {"silver", colors::silver}};
    int y = 3;
    for (const auto& c : kColors) {
      if (y >= h - 3) break;
      print(s, std::string(c.name) + " Цвет текста", 2, y, w - 4, Align::left, c.c);
      ++y;
    }
    // Rows that fill the whole inner width: a row that breaks early or
    // drifts shows at once.
    const std::string line =
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя0123456789";
    for (int r = y + 1; r < h - 3; ++r) {
      std::string row;
      while (int(row.size()) < 2 * w) row += line;
      print(s, std::to_string(r) + ":" + row, 1, r, w - 2, Align::left,
            r % 2 ? colors::silver : colors::lime);
    }
    s.fill(Rect{1, h - 2, w - 2, 1}, Cell{U' ', colors::black, colors::teal});
    print(s, "Последняя клавиша: " + last_, 2, h - 2, w - 4, Align::left, colors::black);
    print(s, std::to_string(w) + "x" + std::to_string(h), 2, h - 2, w - 4, Align::right,
          colors::black);
  }

  bool handleKey(const KeyEvent& k) override {
    last_ = keyName(k);
    if (k.key == Key::escape) app_->stop();
    return true;
  }

 private:
  Application* app_;
  std::string last_ = "нет";
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--print") == 0) {
    Screen s(std::atoi(argv[2]), std::atoi(argv[3]));
    Demo demo(nullptr);
    demo.setRect(Rect{0, 0, s.width(), s.height()});
    demo.draw(s);
    for (int y = 0; y < s.height(); ++y) std::printf("%s\n", s.rowText(y).c_str());
    return 0;
  }
  requestWindowSize(160, 48);
  Application app(makeTerminalBackend());
  app.setRoot(std::make_shared<Demo>(&app));
  if (argc == 2 && std::strcmp(argv[1], "--fail") == 0) {
    // As a fatal error does it: the console given back, then the line.
    std::thread([&app] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      app.queueUpdateDraw([] {
        restoreTerminalNow();
        std::fprintf(stderr, "fatal: the last line after the screen\n");
        std::fflush(stderr);
        std::_Exit(1);
      });
    }).detach();
  }
  std::string error;
  if (!app.run(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}
