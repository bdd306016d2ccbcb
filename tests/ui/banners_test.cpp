#include "ui/banners.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "adb/client.h"
#include "headless_app.h"
#include "loopback_listener.h"
#include "os/self_path.h"
#include "term/ansi_screen.h"
#include "term/console_palette.h"
#include "term/utf8.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kExitPrompt = "\n\nНажмите ENTER для выхода";

// ---- Without an application (as the workflow's unit tests run) ----------

class BannersNoApp : public ::testing::Test {
 protected:
  void SetUp() override {
    resetBanners();
    resetRunState();
    ASSERT_FALSE(uiApp);
  }
  void TearDown() override {
    resetBanners();
    resetRunState();
  }
};

TEST_F(BannersNoApp, ErrorLineOnlyOutsideTheHostRange) {
  struct Case {
    int64_t code;
    bool shown;
  };
  const Case cases[] = {{0, false},    {7999, true}, {8000, false}, {8005, false},
                        {8999, false}, {9000, true}, {10003, true}, {-1, true}};
  const std::string msg = "Фатальная ошиибка. Не удается подключиться к блоку. Попробуйте еще раз.";
  for (const auto& c : cases) {
    gError = c.code;
    ShowInfoBanner(msg, InfoError);
    BannerState b = currentBanner();
    std::string want = msg;
    if (c.shown) want += "\nERROR: " + std::to_string(c.code);
    want += kExitPrompt;
    EXPECT_EQ(b.text, want) << c.code;
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.level, InfoError);
    EXPECT_EQ(b.buttons, std::vector<std::string>{"Выход"});
  }
}

TEST_F(BannersNoApp, WorkspaceIsDeletedOnlyWhenSet) {
  fs::path dir = fs::temp_directory_path() / ("vmx_banner_" + std::to_string(getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "f") << "x";
  fs::path keep = fs::temp_directory_path() / ("vmx_keep_" + std::to_string(getpid()));
  fs::create_directories(keep);

  tmpDirPath.clear();
  ShowInfoBanner("", InfoNormal);
  EXPECT_TRUE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(keep));

  tmpDirPath = dir.string() + "/";
  ShowInfoBanner("", InfoNormal);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(keep));
  // A workspace that is already gone is no failure.
  ShowInfoBanner("Готово", InfoNormal);
  EXPECT_EQ(currentBanner().text, std::string("Готово") + kExitPrompt);
  fs::remove_all(keep);
}

// The workspace goes, and only it: a link at its path or inside it is not
// followed into the folder it names.
TEST_F(BannersNoApp, WorkspaceRemovalNeverFollowsALink) {
  struct Case {
    const char* what;
    // Arranges under `root`, where "outside" holds a file to keep; returns
    // the workspace path.
    std::function<fs::path(const fs::path& root)> arrange;
    bool workspaceGone;
  };
  const Case cases[] = {
      {"the workspace path is a link to another folder",
       [](const fs::path& root) {
         fs::create_directory_symlink(root / "outside", root / "ws");
         return root / "ws";
       },
       false},
      {"a link inside the workspace",
       [](const fs::path& root) {
         fs::create_directories(root / "ws" / "sub");
         fs::create_directory_symlink(root / "outside", root / "ws" / "sub" / "out");
         std::ofstream(root / "ws" / "adb") << "x";
         return root / "ws";
       },
       true},
  };
  {
    // mingw's std::filesystem makes no links (and Wine no junctions): the
    // Windows form of this check is in the OS suite where links can be made.
    const fs::path probe =
        fs::temp_directory_path() / ("vmx_banner_probe_" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directory_symlink(fs::temp_directory_path(), probe, ec);
    fs::remove(probe);
    if (ec) GTEST_SKIP() << "no directory links here: " << ec.message();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root =
        fs::temp_directory_path() / ("vmx_banner_link_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "keep") << "mine";

    tmpDirPath = c.arrange(root).string() + "/";
    ShowInfoBanner("", InfoNormal);
    EXPECT_TRUE(fs::exists(root / "outside" / "keep"));
    EXPECT_EQ(!fs::exists(fs::symlink_status(root / "ws")), c.workspaceGone);
    EXPECT_TRUE(currentBanner().visible);
    fs::remove_all(root);
  }
}

TEST_F(BannersNoApp, StopsTheOwnServerThenWaitsTwoSeconds) {
  setTimeDivisor(10);
  auto t0 = std::chrono::steady_clock::now();
  ShowInfoBanner("", InfoNormal);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 150ms) << "no client: no wait";

  // Stands in for the own ADB server; the client is made for an executable
  // that exists but is never run, since the server answers.
  vmxtest::LoopbackListener server;
  server.keepFirstRequest();
  adbClient = adb::Client::make(*os::selfExecutablePath(), server.port());
  ASSERT_TRUE(adbClient);
  t0 = std::chrono::steady_clock::now();
  ShowInfoBanner("", InfoNormal);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 190ms);
  EXPECT_EQ(server.request(), "0009host:kill");
  setTimeDivisor(1);
}

// Another copy's server and workspace stay as they are: no stop request, no
// wait, nothing deleted; the banner ends the program as a closing one does.
TEST_F(BannersNoApp, NoticeBannerLeavesServerAndWorkspaceAlone) {
  setTimeDivisor(10);
  vmxtest::LoopbackListener server;
  server.keepFirstRequest();
  adbClient = adb::Client::make(*os::selfExecutablePath(), server.port());
  ASSERT_TRUE(adbClient);
  const fs::path dir = fs::temp_directory_path() / ("vmx_notice_" + std::to_string(getpid()));
  fs::create_directories(dir);
  tmpDirPath = dir.string() + "/";

  const auto t0 = std::chrono::steady_clock::now();
  ShowNoticeBanner("Программа уже запущена.", InfoWaring);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 150ms);
  EXPECT_TRUE(fs::exists(dir));
  EXPECT_EQ(server.request(), "");
  const BannerState b = currentBanner();
  EXPECT_EQ(b.text, std::string("Программа уже запущена.") + kExitPrompt);
  EXPECT_EQ(b.buttons, std::vector<std::string>{"Выход"});
  EXPECT_EQ(b.level, InfoWaring);
  fs::remove_all(dir);
  setTimeDivisor(1);
}

TEST_F(BannersNoApp, QuestionsUseTheAnswererAndWaitBanners) {
  std::string asked;
  setQuestionAnswerer([&](const std::string& txt) {
    asked = txt;
    return 2;
  });
  EXPECT_EQ(ShowQuestionBanner("Продолжить?", "ДА", "НЕТ"), 2);
  EXPECT_EQ(asked, "Продолжить?");
  EXPECT_FALSE(currentBanner().visible);
  EXPECT_EQ(currentBanner().buttons, (std::vector<std::string>{"ДА", "НЕТ"}));
  setQuestionAnswerer([](const std::string&) { return 1; });
  EXPECT_EQ(ShowQuestionBannerW("Точно?", "ДА", "НЕТ"), 1);

  ShowWaitForBanner("Авторизуйте соединение на экране (экранах) автомобиля", InfoWaring);
  EXPECT_TRUE(currentBanner().visible);
  EXPECT_TRUE(currentBanner().buttons.empty());
  hideModalPage();
  EXPECT_FALSE(currentBanner().visible);
}

// ---- On the headless screen -----------------------------------------------

class Banners : public HeadlessApp {
 protected:
  void SetUp() override {
    HeadlessApp::SetUp();
    setTimeDivisor(1);
  }

  std::future<int> ask(const std::string& txt, const std::string& a, const std::string& b,
                       bool warning = false) {
    auto f = std::async(std::launch::async, [=] {
      return warning ? ShowQuestionBannerW(txt, a, b) : ShowQuestionBanner(txt, a, b);
    });
    EXPECT_TRUE(waitFor(txt));
    return f;
  }

  void press(std::initializer_list<term::Key> keys) {
    for (term::Key k : keys) uiApp->postKey(term::KeyEvent{k});
  }
};

TEST_F(Banners, QuestionAnswersByKeys) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<term::Key> keys;
    int answer;
  };
  using K = term::Key;
  const Case cases[] = {
      {"ДА", "НЕТ", {K::enter}, 1},
      {"ДА", "НЕТ", {K::tab, K::enter}, 2},
      {"ДА", "НЕТ", {K::right, K::left, K::enter}, 1},
      {"ДА", "НЕТ", {K::right, K::enter}, 2},
      // Up and Down, which a scroll sends, leave the answer as it was.
      {"ДА", "НЕТ", {K::down, K::enter}, 1},
      {"ДА", "НЕТ", {K::tab, K::up, K::down, K::up, K::enter}, 2},
      {"Один", "Один", {K::tab, K::enter}, 1},
  };
  for (const auto& c : cases) {
    auto answer = ask("Вопрос?", c.first, c.second);
    for (K k : c.keys) press({k});
    ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.answer);
    EXPECT_FALSE(ui_pages->isVisible("modal"));
    EXPECT_FALSE(screenHas("Вопрос?"));
  }
}

TEST_F(Banners, EscapeAndOtherKeysChangeNothing) {
  auto answer = ask("Вопрос?", "ДА", "НЕТ");
  press({term::Key::escape, term::Key::rune});
  EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout);
  EXPECT_TRUE(screenHas("Вопрос?"));
  press({term::Key::enter});
  ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(answer.get(), 1);
}

TEST_F(Banners, ColoursAndOneModalPageAtATime) {
  auto first = ask("Первый вопрос", "ДА", "НЕТ");
  EXPECT_EQ(backgroundAt("Первый вопрос"), term::colors::yellowGreen);
  press({term::Key::enter});
  first.get();
  auto second = ask("Второй вопрос", "ДА", "НЕТ", true);
  EXPECT_EQ(backgroundAt("Второй вопрос"), term::colors::red);
  EXPECT_EQ(ui_pages->pageNames(), (std::vector<std::string>{"main", "modal"}));
  press({term::Key::enter});
  second.get();

  ShowWaitForBanner("Авторизуйте", InfoWaring);
  EXPECT_TRUE(screenHas("Авторизуйте"));
  EXPECT_EQ(backgroundAt("Авторизуйте"), term::colors::orange);
  // Keys press nothing on a banner without buttons.
  press({term::Key::enter});
  uiApp->queueUpdateDraw([] {});
  EXPECT_TRUE(screenHas("Авторизуйте"));
  hideModalPage();
  EXPECT_FALSE(screenHas("Авторизуйте"));
}

TEST_F(Banners, ClosingBannerButtonEndsTheProgramWithZero) {
  std::promise<int> status;
  setExitAction([&](int s) { status.set_value(s); });
  gError = 10003;
  ShowInfoBanner("Фатальная ошиибка.", InfoError);
  EXPECT_TRUE(screenHas("Фатальная ошиибка."));
  EXPECT_TRUE(screenHas("ERROR: 10003"));
  EXPECT_TRUE(screenHas("Нажмите ENTER для выхода"));
  EXPECT_TRUE(screenHas("Выход"));
  EXPECT_EQ(backgroundAt("Фатальная"), term::colors::red);
  press({term::Key::escape});
  press({term::Key::enter});
  auto f = status.get_future();
  ASSERT_EQ(f.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(f.get(), 0);
}

TEST_F(Banners, SuccessBannerIsGreen) {
  setExitAction([](int) {});
  ShowInfoBanner("Удаление завершено", InfoNormal);
  EXPECT_EQ(backgroundAt("Удаление завершено"), term::colors::green);
  EXPECT_FALSE(screenHas("ERROR"));
}

// ---- Readable on every terminal ------------------------------------------

// What a terminal driven by the self-drawn back end shows: each character
// written with the colours its SGR parameters set, as RGB.
std::string utf8Of(char32_t ch) {
  std::string out;
  term::appendUtf8(out, ch);
  return out;
}

// Until `done` holds, for up to 3 s.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct ShownChar {
  char32_t ch;
  std::optional<uint32_t> fg, bg;  // nothing: the terminal's own
};

std::vector<ShownChar> shownBySelfDrawnTerminal(const term::Screen& screen) {
  const std::string bytes = term::ansiScreenUpdate(term::Screen(), screen);
  std::vector<ShownChar> out;
  std::optional<uint32_t> fg, bg;
  auto palette = [](int n) { return term::Color::palette(n).toRgb(); };
  for (size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        std::vector<int> p;
        std::string params = bytes.substr(i + 2, end - i - 2);
        for (size_t at = 0; at <= params.size();) {
          size_t semi = params.find(';', at);
          if (semi == std::string::npos) semi = params.size();
          p.push_back(std::atoi(params.substr(at, semi - at).c_str()));
          at = semi + 1;
        }
        for (size_t k = 0; k < p.size(); ++k) {
          const int v = p[k];
          if (v == 0) fg = bg = std::nullopt;
          if (v >= 30 && v <= 37) fg = palette(v - 30);
          if (v >= 90 && v <= 97) fg = palette(v - 90 + 8);
          if (v >= 40 && v <= 47) bg = palette(v - 40);
          if (v >= 100 && v <= 107) bg = palette(v - 100 + 8);
          if (v == 39) fg = std::nullopt;
          if (v == 49) bg = std::nullopt;
          if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = palette(p[k + 2]);
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    const term::Utf8Char one = term::decodeUtf8Char(std::string_view(bytes).substr(i));
    if (one.status != term::Utf8Status::complete) break;
    out.push_back(ShownChar{one.cp, fg, bg});
    i += one.length;
  }
  return out;
}

// Every banner and question, on every terminal the program draws on: each
// character on the screen keeps 3:1 to the colour behind it, and the
// banners keep the colours of their levels. The self-drawn terminal is read
// from the bytes it is sent; the Windows console through its default
// schemes. (ncurses draws the same colours: the whole runs in tmux read it.)
TEST_F(Banners, EveryBannerReadsOnEveryTerminal) {
  struct Case {
    const char* what;
    std::function<std::future<int>()> show;  // a question's answer; else none
    term::Color colour;
  };
  auto wait = [](int64_t level) {
    return [level] {
      ShowWaitForBanner("Текст баннера", level);
      return std::future<int>();
    };
  };
  const Case cases[] = {
      {"neutral", wait(InfoNeutal), term::colors::white},
      {"success", wait(InfoNormal), term::colors::green},
      {"warning", wait(InfoWaring), term::colors::orange},
      {"error", wait(InfoError), term::colors::red},
      {"critical", wait(InfoCritical), term::colors::red},
      {"gray", wait(InfoNeutralGray), term::colors::blue},
      {"unknown level", wait(42), term::colors::blue},
      {"question", [this] { return ask("Текст баннера", "ДА", "Нет"); }, term::colors::yellowGreen},
      {"warning question", [this] { return ask("Текст баннера", "Отмена", "Удалить", true); },
       term::colors::red},
  };
  const term::ConsoleTable* schemes[] = {&term::kConsoleScheme, &term::kOldConsoleScheme};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::future<int> answer = c.show();
    ASSERT_TRUE(waitFor("Текст баннера"));
    // A question shows its focused first button; the second as well after Tab.
    for (int focus = 0; focus < (answer.valid() ? 2 : 1); ++focus) {
      if (focus == 1) {
        const auto before = headless->flushCount();
        press({term::Key::tab});
        ASSERT_TRUE(eventually([&] { return headless->flushCount() > before; }));
      }
      const term::Screen s = screen();
      EXPECT_EQ(backgroundAt("Текст баннера"), c.colour);
      // The first character that does not read, per terminal.
      std::string selfDrawn;
      for (const ShownChar& sc : shownBySelfDrawnTerminal(s)) {
        if (sc.ch == U' ' || !sc.fg || !sc.bg || !selfDrawn.empty()) continue;
        if (term::contrastRatio(*sc.fg, *sc.bg) < term::kReadableContrast) {
          std::ostringstream what;
          what << "'" << utf8Of(sc.ch) << "' " << std::hex << *sc.fg << " on " << *sc.bg;
          selfDrawn = what.str();
        }
      }
      EXPECT_EQ(selfDrawn, "") << "self-drawn terminal, focus " << focus;
      for (const term::ConsoleTable* table : schemes) {
        const term::ConsolePalette console(*table);
        std::string shown;
        for (int y = 0; y < s.height() && shown.empty(); ++y) {
          for (int x = 0; x < s.width() && shown.empty(); ++x) {
            const term::Cell& cell = s.at(x, y);
            if (cell.ch == U' ') continue;
            const uint16_t a = console.attributes(cell.fg, cell.bg, 7, 0);
            if (term::contrastRatio((*table)[a & 0x0F], (*table)[(a >> 4) & 0x0F]) <
                term::kReadableContrast)
              shown = "'" + utf8Of(cell.ch) + "' at " + std::to_string(x) + "," + std::to_string(y);
          }
        }
        EXPECT_EQ(shown, "") << "Windows console, focus " << focus;
      }
    }
    if (answer.valid()) {
      press({term::Key::enter});
      ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
    } else {
      hideModalPage();
    }
    ASSERT_TRUE(eventually([&] { return !screenHas("Текст баннера"); }));
  }
}

}  // namespace
}  // namespace vmx
