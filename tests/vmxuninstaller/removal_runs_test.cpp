// Whole runs of the program in tmux at 160x48 against the simulated car:
// the user's answers go in as keys, the outcome is read from the screen, the
// car's request log and its final state.
//
// Built with VMX_WINDOWS_RUNS, the same table drives the Windows program
// (carsim.exe as its adb.exe) under Wine: the program's path comes from
// VMX_WINDOWS_PROGRAM, Wine from the environment (WINEPREFIX, whose
// wineserver must run in this test's network namespace; see windows_runs.sh).
// Built with VMX_SELF_DRAWN_RUNS, it drives the Linux program built with the
// terminal back end that draws the screen itself (the macOS programs' one).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_inhibitor.h"
#include "ipv6_decoy.h"
#include "private_instance_places.h"
#include "stick.h"
#include "support.h"
#include "tmux_session.h"
#include "update_server.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::TmuxSession;

constexpr const char* kStoreApp = "com.velmorix.marketry";
constexpr const char* kExitPrompt = "Нажмите ENTER для выхода";
#ifdef VMX_WINDOWS_RUNS
constexpr bool kWindows = true;
constexpr const char* kInstaller = "vmx-uninstaller-win.exe";
constexpr const char* kHostLabel = "Windows x64";
constexpr const char* kOtherHostLabel = "Linux x64";
constexpr const char* kProgramName = "vmxuninstaller.exe";
// carsim.exe is a Windows program too: it opens these paths through Wine.
constexpr const char* kCarPathPrefix = "Z:";
#else
constexpr bool kWindows = false;
constexpr const char* kInstaller = "vmx-uninstaller-linux";
constexpr const char* kHostLabel = "Linux x64";
constexpr const char* kOtherHostLabel = "Windows x64";
constexpr const char* kProgramName = "vmxuninstaller";
constexpr const char* kCarPathPrefix = "";
#endif
#ifdef VMX_SELF_DRAWN_RUNS
constexpr bool kSelfDrawn = true;
#else
constexpr bool kSelfDrawn = false;
#endif
constexpr int kAdbPort = 51038;
// The standard ADB port, where the program stops another's server.
constexpr int kStandardAdbPort = 5037;
// The drive letter a stick gets under Wine.
constexpr const char* kStickDrive = "F:\\";
constexpr const char* kStickDriveLink = "f:";

// ---- The screen -------------------------------------------------------------

std::u32string decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Runs of white space as one blank, none at the ends: a dialog wraps its text
// to its width, so the words are compared, not the line breaks.
std::string words(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

struct Dialog {
  std::string text;  // the interior, as words
  int row = -1;      // the row of the exit prompt
};

// The framed dialog around the exit prompt (or another text of its): the
// interior between its side lines, from its top corner row to its bottom
// corner row.
std::optional<Dialog> closingDialog(const std::vector<std::string>& screen,
                                    const std::string& anchor = kExitPrompt) {
  std::vector<std::u32string> rows;
  for (const auto& l : screen) rows.push_back(decode(l));
  const std::u32string prompt = decode(anchor);
  for (size_t r = 0; r < rows.size(); ++r) {
    size_t at = rows[r].find(prompt);
    if (at == std::u32string::npos) continue;
    size_t left = rows[r].rfind(U'│', at);
    size_t right = rows[r].find(U'│', at);
    if (left == std::u32string::npos || right == std::u32string::npos) return std::nullopt;
    size_t top = r, bottom = r;
    while (top > 0 && !(left < rows[top].size() && rows[top][left] == U'┌')) --top;
    while (bottom + 1 < rows.size() && !(left < rows[bottom].size() && rows[bottom][left] == U'└'))
      ++bottom;
    std::string inner;
    for (size_t k = top + 1; k < bottom; ++k) {
      if (rows[k].size() <= right) continue;
      inner += encode(rows[k].substr(left + 1, right - left - 1)) + "\n";
    }
    return Dialog{words(inner), static_cast<int>(r)};
  }
  return std::nullopt;
}

// The closing banner's colour, told by the background colour of its prompt
// row: tmux writes the toolkit's colours as SGR parameters.
enum class Colour { green, orange, red, other };

Colour promptBackground(const std::string& escapedRow) {
  const std::string promptText = kExitPrompt;
  size_t at = escapedRow.find(promptText.substr(0, 14));
  std::string before = escapedRow.substr(0, at == std::string::npos ? 0 : at);
  // The last background set before the prompt.
  std::string bg;
  for (size_t p = before.find("\x1b["); p != std::string::npos; p = before.find("\x1b[", p + 1)) {
    size_t m = before.find('m', p);
    if (m == std::string::npos) break;
    std::string params = ";" + before.substr(p + 2, m - p - 2) + ";";
    for (const char* code : {";42;", ";102;", ";48;5;2;", ";48;5;10;", ";48;5;34;", ";48;5;46;"})
      if (params.find(code) != std::string::npos) bg = "green";
    for (const char* code : {";48;5;214;", ";48;2;255;165;0;", ";48;5;208;"})
      if (params.find(code) != std::string::npos) bg = "orange";
    // A Windows console cell holds one of 16 colours: orange is drawn as
    // the console's dark yellow, the nearest its default scheme has.
    if (kWindows && params.find(";43;") != std::string::npos) bg = "orange";
    for (const char* code : {";41;", ";101;", ";48;5;1;", ";48;5;9;", ";48;5;196;", ";48;5;160;"})
      if (params.find(code) != std::string::npos) bg = "red";
    if (params.find(";49;") != std::string::npos || params == ";0;" || params == ";;") bg.clear();
  }
  if (bg == "green") return Colour::green;
  if (bg == "orange") return Colour::orange;
  if (bg == "red") return Colour::red;
  return Colour::other;
}

// Lines as one text, each with its line end.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The text colour in force where `text` first shows on a screen captured
// with escapes: "black", "white" or "other". tmux writes a colour where it
// changes, also across rows, so the parameters are read from the top and in
// order, and a palette index is never taken for a colour code.
std::string textColourAt(const std::vector<std::string>& escapedLines, const std::string& text) {
  const std::string screen = joined(escapedLines);
  const size_t at = screen.find(text);
  if (at == std::string::npos) return "not found";
  const std::string before = screen.substr(0, at);
  std::string fg;
  for (size_t p = before.find("\x1b["); p != std::string::npos; p = before.find("\x1b[", p + 1)) {
    const size_t m = before.find('m', p);
    if (m == std::string::npos) break;
    std::vector<std::string> params;
    const std::string list = before.substr(p + 2, m - p - 2);
    for (size_t from = 0; from <= list.size();) {
      size_t semi = list.find(';', from);
      if (semi == std::string::npos) semi = list.size();
      params.push_back(list.substr(from, semi - from));
      from = semi + 1;
    }
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = std::atoi(params[k].c_str());
      if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == "5") {
        if (v == 38) fg = "38;5;" + params[k + 2];
        k += 2;
      } else if ((v == 38 || v == 48) && k + 4 < params.size() && params[k + 1] == "2") {
        if (v == 38) fg = "38;2;" + params[k + 2] + ";" + params[k + 3] + ";" + params[k + 4];
        k += 4;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg = params[k];
      } else if (v == 39 || v == 0) {
        fg.clear();
      }
    }
  }
  if (fg == "30" || fg == "38;5;0" || fg == "38;5;16" || fg == "38;2;0;0;0") return "black";
  if (fg == "97" || fg == "38;5;15" || fg == "38;5;231" || fg == "38;2;255;255;255") return "white";
  return "other (" + fg + ")";
}

// The screen, captured with escapes, once it shows `text`; empty when it
// does not within `timeout`.
std::vector<std::string> screenShowing(const TmuxSession& t, const std::string& text,
                                       std::chrono::milliseconds timeout) {
  std::vector<std::string> found;
  TmuxSession::waitUntil(
      [&] {
        found = t.lines(true);
        for (const auto& l : found)
          if (l.find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
  return found;
}

const char* colourName(Colour c) {
  switch (c) {
    case Colour::green:
      return "green";
    case Colour::orange:
      return "orange";
    case Colour::red:
      return "red";
    default:
      return "other";
  }
}

// The row of the information pane that names `label`, or empty.
std::string rowWith(const TmuxSession& t, const std::string& label) {
  for (const auto& l : t.lines())
    if (l.find(label) != std::string::npos) return l;
  return {};
}

// ---- The car ----------------------------------------------------------------

std::string scenarioPath(const std::string& name) {
  const std::string ours = std::string(VMX_SCENARIO_DIR) + "/" + name + ".json";
  if (std::filesystem::exists(ours)) return ours;
  return std::string(VMX_SHIPPED_SCENARIO_DIR) + "/" + name + ".json";
}

std::optional<json> readJson(const std::string& path) {
  std::string text = vmxtest::readFile(path);
  if (text.empty()) return std::nullopt;
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::vector<std::string> readLines(const std::string& path) {
  return TmuxSession::splitLines(vmxtest::readFile(path));
}

// (device serial, package name) -> the users it is installed for, and its
// signature; from carsim's state file.
struct Installed {
  std::string signature;
  std::set<int> users;
  bool enabled = true;
};
using CarState = std::map<std::pair<std::string, std::string>, Installed>;

CarState carState(const json& state) {
  CarState out;
  for (const auto& d : state.at("devices")) {
    for (const auto& p : d.at("packages")) {
      Installed in;
      in.signature = p.at("signature").get<std::string>();
      for (const auto& u : p.at("users")) in.users.insert(u.get<int>());
      in.enabled = p.value("enabled", true);
      out[{d.at("serial").get<std::string>(), p.at("name").get<std::string>()}] = in;
    }
  }
  return out;
}

// Every scenario here signs the store's packages so.
constexpr const char* kStoreSignature = "a1b2c3d4";

// ---- Keeping the computer awake ---------------------------------------------

// Linux asks systemd-inhibit by its absolute path. Where this machine has
// one, a stand-in is bind-mounted over it in this test's own mount
// namespace (scripts/private-run makes one); it notes in each run's own log
// what it was given and the command it runs.
constexpr const char* kSystemInhibit = "/usr/bin/systemd-inhibit";

std::string mountNamespaceOf(const std::string& pid) {
  char buf[128];
  const ssize_t n = readlink(("/proc/" + pid + "/ns/mnt").c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

class StandInInhibitor : public ::testing::Environment {
 public:
  static bool active() { return active_; }

  void SetUp() override {
    if (kWindows) return;
    if (access(kSystemInhibit, X_OK) != 0) {
      std::fprintf(stderr, "note: no %s here: keeping the computer awake is not checked\n",
                   kSystemInhibit);
      return;
    }
    // Never over the machine's own file.
    ASSERT_NE(mountNamespaceOf("self"), mountNamespaceOf("1"))
        << "not in a mount namespace of its own: run it with scripts/private-run";
    ASSERT_EQ(mount(VMX_FAKE_SYSTEMD_INHIBIT, kSystemInhibit, nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    active_ = true;
  }

  void TearDown() override {
    if (active_) umount2(kSystemInhibit, MNT_DETACH);
    active_ = false;
  }

 private:
  static inline bool active_ = false;
};

[[maybe_unused]] ::testing::Environment* const kStandInInhibitor =
    ::testing::AddGlobalTestEnvironment(new StandInInhibitor);

// Each run's program is the only copy of its user here. The Windows
// programs claim theirs in their own Wine prefix's server.
[[maybe_unused]] ::testing::Environment* const kPrivateInstancePlaces =
    kWindows ? nullptr : ::testing::AddGlobalTestEnvironment(new vmxtest::PrivateInstancePlaces);

// What the program asked for, once its helper is up.
vmxtest::InhibitorNotes awakeAsked(const std::string& log) {
  vmxtest::InhibitorNotes n;
  TmuxSession::waitUntil([&] { return (n = vmxtest::readInhibitorLog(log)).child != 0; }, 10s);
  return n;
}

// The helper holds while the car is worked on: asked to block sleep and
// idle, its command by an absolute path, and nothing of the program's but
// the pipe that is its input.
void expectHolding(const vmxtest::InhibitorNotes& n) {
  EXPECT_TRUE(vmxtest::running(n.helper));
  EXPECT_TRUE(vmxtest::running(n.child));
  auto has = [&](const char* arg) {
    return std::find(n.args.begin(), n.args.end(), arg) != n.args.end();
  };
  EXPECT_TRUE(has("--what=sleep:idle") && has("--mode=block")) << ::testing::PrintToString(n.args);
  ASSERT_FALSE(n.args.empty());
  EXPECT_EQ(n.args.back().rfind('/', 0), 0u) << n.args.back();
  const auto fds = vmxtest::descriptorsOf(n.child);
  ASSERT_TRUE(fds.count(0) && fds.count(1) && fds.count(2));
  EXPECT_EQ(fds.at(0).rfind("pipe:", 0), 0u) << fds.at(0);
  for (const auto& [fd, target] : fds) {
    EXPECT_TRUE(target == fds.at(0) || target == "/dev/null" || target == kSystemInhibit ||
                target == VMX_FAKE_SYSTEMD_INHIBIT)
        << "fd " << fd << " -> " << target;
  }
}

// Nothing of it is left running.
void expectReleased(const vmxtest::InhibitorNotes& n) {
  EXPECT_TRUE(TmuxSession::waitUntil(
      [&] { return !vmxtest::running(n.helper) && !vmxtest::running(n.child); }, 5s))
      << "the request to stay awake outlived the run";
}

// ---- One run ----------------------------------------------------------------

// Whether another build is published, and what the user answers when it is
// offered; `refused`: published, but the program must not offer it.
enum class Update { none, decline, accept, refused };
// The release statement published beside that build. The program carries
// the test update key and is release VMX_RUNS_RELEASE.
enum class Statement {
  good,             // signed by the key, for this host, a newer release
  otherKey,         // signed by a key made for the case
  otherHost,        // signed for the other host's installer
  equalRelease,     // this program's own release
  olderRelease,     // an older one
  none,             // not published
  swappedInstaller  // good, but the installer was replaced after signing
};
enum class Consent { remove, cancelAtWarning, cancelAndWait, ctrlCAtWarning, ctrlCOnTheCar };
// Where a case runs: the Windows runs and the self-drawn terminal's runs
// take the cases of most worth, as each costs Wine's start-up or a whole run
// on top.
enum Hosts { linuxOnly = 1, windowsToo = 3 };
// Where the program is started from: a folder on the disk, or a USB stick
// as people carry the program to the car.
enum class Medium {
  disk,
  fatStick,
  exfatStick,      // mounted as a desktop does for its user
  openExfatStick,  // every local user may write on it (exfat-fuse's default)
  openFatStick,    // shown as everyone's, chmod refused: as a Mac shows a stick
  // The program in the user's own folder on the disk, an open exFAT stick
  // mounted where its workspace goes.
  openExfatWorkspace,
};
enum class Outcome {
  allStoreGone,    // every store-signed package removed for every user
  refusedKept,     // all gone but the ones the car refused
  someRemoved,     // failed in the pass: whatever was removed was the store's
  nothingRemoved,  // the car was never changed
  noCar,           // no ADB server was ever started
};

struct Case {
  const char* name;
  const char* scenario;
  std::string message;  // the closing text before the error line and the prompt
  int error;            // the code on the ERROR line; 0: no such line
  Colour colour;
  Outcome outcome;
  Update update = Update::none;
  Statement statement = Statement::good;
  std::string versionRow = "";  // the row "Версия скрипта" when not empty
  Consent consent = Consent::remove;
  bool smallWindowFirst = false;
  bool authorizationAsked = false;
  std::vector<std::string> launchersEnabledOn = {};  // serials
  Hosts hosts = linuxOnly;
  Medium medium = Medium::disk;
  // The ADB servers on 127.0.0.1 alone, as Debian's adb listens, "localhost"
  // resolving to ::1 first for the program, as on Windows, and a stranger
  // listening on [::1] at both ADB ports, which must never be reached.
  bool strangerOnIpv6 = false;
  // Another copy of the program is started while this one waits at its
  // warning: the same file, or a copy of it in a folder of its own.
  enum class SecondCopy { none, sameFolder, otherFolder } secondCopy = SecondCopy::none;
  // No car screen is listed for the first 40 s of the discovery.
  bool carSeenLate = false;
};

const std::string kBothRows =
    "Удаление завершено на обоих рядах! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
const std::string kDone = "Удаление завершено! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
const std::string kOneRow =
    "Удаление завершено на одном ряду! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n\n";
const std::string kVinLine = "\n VIN:LW433B1234567890X\n";
const std::string kFrontOnlyDone =
    kOneRow + "Для заднего экрана переключите USB-шнур и запустите скрипт еще раз\n" + kVinLine;
// The VIN of hostile_vin.json as the program shows it: its tags and line
// breaks made plain, so it can neither colour nor forge a line.
const std::string kHostileVinDone =
    kOneRow + "Для заднего экрана переключите USB-шнур и запустите скрипт еще раз\n" +
    "\n VIN:LW0000000000000001?#000000?hidden???lime?Удаление завершено! Все пакеты удалены.\n";
const std::string kNoUsbPermission =
    "Фатальная ошиибка. Нет доступа к USB-устройству автомобиля. Установите правила udev для "
    "Android (например, пакет android-sdk-platform-tools-common в Debian и Ubuntu), затем "
    "отключите и снова подключите USB-шнур и запустите скрипт еще раз.";
const std::string kNoLink =
    "Фатальная ошиибка. Не удается подключиться к блоку. Попробуйте еще раз.";
const std::string kNoWorkspace =
    "Фатальная ошиибка. Инсталлятору не достататочно прав для создания временных файлов. "
    "Запустите от имени Администратора и/или отключите антивирус";
const std::string kCommandFailed =
    "Фатальная ошиибка. Сбой выполения удаленной команды. Попробуйте еще раз.";
const std::string kAlreadyRunning =
    "Программа уже запущена. Закройте её другое окно и запустите снова.";
const std::string kNoCarSeen =
    "Автомобиль не виден. Проверьте кабель USB: он должен передавать данные, а не только "
    "заряжать.";
// Windows sees the car's ADB interface only with a driver for it.
const std::string kNoDriver = "\nЕсли кабель исправен, установите драйвер USB для ADB.";

class CarRun {
 public:
  explicit CarRun(const Case& c) : c_(c) {
    placeProgram();
    if (c_.strangerOnIpv6) placeStrangers();
  }

  ~CarRun() {
    tmux_.reset();
    if (kWindows) {
      // Every Windows process of the run (a carsim server the program left
      // running too) ends with the wineserver.
      const char* server = std::getenv("WINESERVER");
      const std::string wineserver = server ? server : "/usr/lib/wine/wineserver64";
      TmuxSession::run({wineserver, "-k"});
      TmuxSession::run({wineserver, "-w"});
      if (!driveLink_.empty()) unlink(driveLink_.c_str());
      return;
    }
    // A carsim server the program left running is ours to end, before
    // the stick it was started from goes.
    std::string pid = vmxtest::readFile(carFile(".pid"));
    if (!pid.empty() && std::atoi(pid.c_str()) > 0) kill(std::atoi(pid.c_str()), SIGKILL);
  }

  static std::string builtProgram() {
#ifdef VMX_WINDOWS_RUNS
    const char* path = std::getenv("VMX_WINDOWS_PROGRAM");
    return path ? path : "";
#else
    return VMX_CARSIM_PROGRAM;
#endif
  }

  // The shell command that starts the program.
  std::string command() const {
    return commandFor(driveLink_.empty() ? program_ : kStickDrive + std::string(kProgramName));
  }

  // ...or the program at `start`.
  std::string commandFor(const std::string& start) const {
    const std::string resolver = c_.strangerOnIpv6 ? "'" + std::string(VMX_IPV6_FIRST) + "' " : "";
    if (!kWindows) return resolver + "'" + start + "'";
    const char* wine = std::getenv("WINE");
    return resolver + "'" + std::string(wine ? wine : "/usr/lib/wine/wine64") + "' '" + start + "'";
  }

  void start() {
    const int width = c_.smallWindowFirst ? 120 : 160;
    const int height = c_.smallWindowFirst ? 30 : 48;
    tmux_ = std::make_unique<TmuxSession>(command(), width, height, carEnvironment());
  }

  // The program started once more, in a window of its own, the same car.
  std::unique_ptr<TmuxSession> startAgain() const {
    return std::make_unique<TmuxSession>(command(), 160, 48, carEnvironment());
  }

  // A second copy in a window of its own, the same car: the program's own
  // file, or a copy of it in a folder of its own.
  std::unique_ptr<TmuxSession> startSecondCopy(bool otherFolder) {
    std::string path = program_;
    if (otherFolder) {
      otherDir_.emplace();
      path = *otherDir_ / kProgramName;
      vmxtest::writeFile(path, vmxtest::readFile(builtProgram()), 0755);
    }
    return std::make_unique<TmuxSession>(commandFor(path), 160, 48, carEnvironment());
  }
  // The workspace the second copy would make in its own folder.
  std::string otherWorkspace() const {
    return otherDir_ ? *otherDir_ / "velmorix_uninst_tmp" : workspace();
  }

  TmuxSession& t() {
    return *tmux_;
  }
  const std::string& dir() const {
    return dir_.path();
  }
  const std::string& program() const {
    return program_;
  }
  unsigned programMode() const {
    return programMode_;
  }
  std::string workspace() const {
    return std::filesystem::path(program_).parent_path() / "velmorix_uninst_tmp";
  }
  std::string carFile(const char* ext) const {
    return dir_ / ("car-" + std::to_string(kAdbPort) + ext);
  }
  const std::string& served() const {
    return served_;
  }

  std::vector<std::string> carEnvironment() const {
    const std::string pre = kCarPathPrefix + dir_.path() + "/car-{port}";
    std::vector<std::string> env = {
        std::string("CARSIM_SCENARIO=") + kCarPathPrefix + scenarioPath(c_.scenario),
        "CARSIM_LOG=" + pre + ".log",
        "CARSIM_STATE=" + pre + ".json",
        "CARSIM_PIDFILE=" + pre + ".pid",
        "CARSIM_IDLE_EXIT_S=120",
        std::string("CARSIM_LISTEN=") + (c_.strangerOnIpv6 ? "ipv4" : "both")};
    if (!kWindows) env.push_back("VMX_FAKE_INHIBIT_LOG=" + awakeLog());
    return env;
  }

  // Where the stand-in for systemd-inhibit notes this run's request.
  std::string awakeLog() const {
    return dir_ / "inhibit.log";
  }

  // Connections the strangers on [::1] were offered, by port.
  std::map<int, int> strangerConnections() {
    std::map<int, int> out;
    for (auto& [port, stranger] : strangers_) out[port] = stranger->connections();
    return out;
  }

  // The car as it was when the user was asked: nothing touched yet.
  std::optional<json> initial;

 private:
  // Another build with its checksum and its release statement, signed as
  // the publisher signs one (scripts/package sign) with the program's key,
  // or as the case has it.
  void startUpdateServer() {
    server_ = std::make_unique<vmxtest::UpdateServer>();
    ASSERT_TRUE(server_->ready());
    // Under Wine the served build must start: this program with bytes
    // after its end, which Windows ignores.
    served_ = kWindows ? vmxtest::readFile(program_) + vmxtest::randomBytes(4096, 7)
                       : vmxtest::randomBytes(300 * 1024, 7);
    const std::string signedBytes = served_;
    if (c_.statement == Statement::swappedInstaller) served_[served_.size() - 100] ^= 0x01;
    server_->publish(kInstaller, served_);
    vmxtest::writeFile(dir_ / "served", served_);
    server_->publish(std::string(kInstaller) + ".md5", vmxtest::md5sumOf(dir_ / "served") + "\n");
    std::filesystem::remove(dir_ / "served");
    if (c_.statement == Statement::none) return;

    std::string key = updateKey();
    ASSERT_FALSE(key.empty()) << "no private key of the program's update key";
    if (c_.statement == Statement::otherKey) {
      runPackage({"new-key", dir_ / "other-key"});
      key = dir_ / "other-key/update-key.pem";
    }
    const uint64_t release = c_.statement == Statement::equalRelease   ? VMX_RUNS_RELEASE
                             : c_.statement == Statement::olderRelease ? VMX_RUNS_RELEASE - 1
                                                                       : VMX_RUNS_RELEASE + 1;
    const char* label = c_.statement == Statement::otherHost ? kOtherHostLabel : kHostLabel;
    const std::string file = dir_ / "installer";
    vmxtest::writeFile(file, signedBytes);
    runPackage({"sign", key, label, std::to_string(release), file});
    const std::string statement = vmxtest::readFile(file + ".sig");
    ASSERT_FALSE(statement.empty());
    server_->publish(std::string(kInstaller) + ".sig", statement);
    std::filesystem::remove(file);
    std::filesystem::remove(file + ".sig");
  }

  // The private half of the key the program under test carries.
  static std::string updateKey() {
#ifdef VMX_WINDOWS_RUNS
    const char* key = std::getenv("VMX_WINDOWS_UPDATE_KEY");
    return key ? key : "";
#else
    return VMX_RUNS_UPDATE_KEY;
#endif
  }

  static void runPackage(std::vector<std::string> args) {
    args.insert(args.begin(), {"sh", VMX_PACKAGE_SCRIPT});
    int status = -1;
    TmuxSession::run(args, &status);
    ASSERT_EQ(status, 0) << "scripts/package " << args[2];
  }

  // The program copied to the folder or stick of the case; skipped where
  // the stick cannot be mounted.
  void placeProgram() {
    program_ = dir_ / kProgramName;
    if (c_.medium == Medium::openExfatWorkspace) {
      // A folder of the user's own that others may read, as a home is.
      ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
      stick_ = std::make_unique<vmxtest::Stick>(vmxtest::StickFs::exfat, "", workspace());
      if (!stick_->unavailable().empty()) GTEST_SKIP() << stick_->unavailable();
    } else if (c_.medium != Medium::disk) {
      const bool fat = c_.medium == Medium::fatStick || c_.medium == Medium::openFatStick;
      const char* options = c_.medium == Medium::exfatStick     ? "umask=022"
                            : c_.medium == Medium::openFatStick ? "umask=0"
                                                                : "";
      stick_ = std::make_unique<vmxtest::Stick>(
          fat ? vmxtest::StickFs::fat : vmxtest::StickFs::exfat, options);
      if (!stick_->unavailable().empty()) GTEST_SKIP() << stick_->unavailable();
      program_ = *stick_ / kProgramName;
      // Wine sees the stick as a drive of its own, as Windows would.
      const char* prefix = std::getenv("WINEPREFIX");
      if (kWindows && prefix) {
        driveLink_ = std::string(prefix) + "/dosdevices/" + kStickDriveLink;
        unlink(driveLink_.c_str());
        ASSERT_EQ(symlink(stick_->path().c_str(), driveLink_.c_str()), 0) << driveLink_;
      }
    }
    // Written plainly: a copy that keeps modes fails where there are none.
    vmxtest::writeFile(program_, vmxtest::readFile(builtProgram()), 0755);
    // A stick shows the modes it was mounted with, whatever was asked.
    programMode_ = vmxtest::fileMode(program_);
    if (c_.update != Update::none) startUpdateServer();
  }

  // The strangers listen before the program starts; the program's resolver
  // must put ::1 first, or the case shows nothing.
  void placeStrangers() {
    for (int port : {kAdbPort, kStandardAdbPort}) {
      auto stranger = std::make_unique<vmxtest::Ipv6Decoy>(port);
      if (!stranger->error().empty()) GTEST_SKIP() << "no IPv6 loopback: " << stranger->error();
      strangers_[port] = std::move(stranger);
    }
    const std::string hosts = TmuxSession::run({VMX_IPV6_FIRST, "getent", "ahosts", "localhost"});
    ASSERT_EQ(hosts.rfind("::1 ", 0), 0u) << hosts;
  }

  const Case& c_;
  vmxtest::TempDir dir_;
  std::map<int, std::unique_ptr<vmxtest::Ipv6Decoy>> strangers_;
  std::unique_ptr<vmxtest::Stick> stick_;
  std::string driveLink_;  // the stick's drive in the Wine prefix
  std::string program_;
  unsigned programMode_ = 0;
  std::string served_;
  std::unique_ptr<vmxtest::UpdateServer> server_;
  std::unique_ptr<TmuxSession> tmux_;
  std::optional<vmxtest::TempDir> otherDir_;
};

// Presses a button of the question on screen: the first has the focus.
void answer(TmuxSession& t, int button, const char* move) {
  if (button == 2) t.sendKeys({move});
  t.sendKeys({"Enter"});
}

void expectTerminalGivenBack(TmuxSession& t) {
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t.ttyModes().empty(); }, 5s)) << t.capture();
  const std::string modes = t.ttyModes();
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-isig"), std::string::npos) << modes;
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  EXPECT_EQ(t.format("#{cursor_flag}"), "1");
}

// Ctrl+C ends the program with 0 and the shell has the terminal again, with
// nothing of the program's screen control left over as text.
void expectCtrlCEnds(TmuxSession& t) {
  t.sendKeys({"C-c"});
  EXPECT_EQ(t.waitForExit(10s), std::optional<int>(0)) << t.capture();
  expectTerminalGivenBack(t);
  const std::string after = t.capture();
  for (const char* stray : {"\x1b", "^[", "[?", "[0m", "[H"})
    EXPECT_EQ(after.find(stray), std::string::npos) << stray << " in\n" << after;
}

// The car afterwards, against the car before: only store-signed packages
// lost users, and (by outcome) all of them did.
void checkCar(const Case& c, const CarRun& run) {
  const auto log = readLines(run.carFile(".log"));
  if (c.outcome == Outcome::noCar) {
    EXPECT_TRUE(log.empty()) << "the car was reached";
    return;
  }
  ASSERT_TRUE(run.initial) << "no state of the car before the removal";
  // The server writes its last state when the program's stop request ends it.
  ASSERT_TRUE(
      TmuxSession::waitUntil([&] { return !std::filesystem::exists(run.carFile(".pid")); }, 5s))
      << "the program left its ADB server running";
  auto last = readJson(run.carFile(".json"));
  ASSERT_TRUE(last);

  const CarState before = carState(*run.initial);
  const CarState after = carState(*last);
  const std::string storeSig = kStoreSignature;
  for (const auto& [key, p] : before) {
    if (key.second == kStoreApp) {
      ASSERT_EQ(p.signature, storeSig) << key.first;
    }
  }
  ASSERT_EQ(before.size(), after.size());

  int storeLeft = 0;
  std::set<std::string> refused;
  for (const auto& [key, was] : before) {
    const Installed& now = after.at(key);
    const std::string where = key.first + " " + key.second;
    if (was.signature != storeSig) {
      // Never touched, for any user.
      EXPECT_EQ(now.users, was.users) << where;
      continue;
    }
    for (int u : now.users) EXPECT_TRUE(was.users.count(u)) << where;
    if (!now.users.empty()) {
      ++storeLeft;
      refused.insert(key.second);
    }
    if (c.outcome == Outcome::nothingRemoved) {
      EXPECT_EQ(now.users, was.users) << where;
    }
  }
  switch (c.outcome) {
    case Outcome::allStoreGone:
      EXPECT_EQ(storeLeft, 0) << "store packages left: " << ::testing::PrintToString(refused);
      break;
    case Outcome::refusedKept:
      EXPECT_EQ(refused, std::set<std::string>{"com.velmorix.app.stuck"});
      break;
    default:
      break;
  }

  // What reached the car agrees: removals only of store-signed packages.
  for (const auto& line : log) {
    const std::string cmd = "shell:pm uninstall --user ";
    if (line.rfind(cmd, 0) != 0) continue;
    std::string rest = line.substr(cmd.size());
    std::string name = rest.substr(rest.find(' ') + 1);
    bool store = false;
    for (const auto& [key, was] : before)
      if (key.second == name && was.signature == storeSig) store = true;
    EXPECT_TRUE(store) << line;
    EXPECT_NE(c.outcome, Outcome::nothingRemoved) << line;
  }

  // Every stock launcher of these devices is enabled again (a restyle unit
  // has two); none was before.
  for (const auto& serial : c.launchersEnabledOn) {
    int launchers = 0;
    for (const auto& [key, p] : after) {
      if (key.first != serial || key.second.rfind("com.lixiang.", 0) != 0 ||
          key.second.find("launcher") == std::string::npos)
        continue;
      ++launchers;
      EXPECT_FALSE(before.at(key).enabled) << key.second;
      EXPECT_TRUE(p.enabled) << serial << " " << key.second;
    }
    EXPECT_GT(launchers, 0) << serial;
  }
}

// Started while the first copy waits at its warning, a second copy of the
// same user says that the program runs and ends with 0 at its button. It
// makes no workspace of its own, and the first one's workspace and ADB
// server are as they were: nothing reached the server, which still runs.
void expectSecondCopyLeavesTheFirstAlone(CarRun& run, bool otherFolder) {
  const auto workspace = vmxtest::listDir(run.workspace());
  ASSERT_FALSE(workspace.empty());
  const auto requests = readLines(run.carFile(".log"));
  auto second = run.startSecondCopy(otherFolder);
  ASSERT_TRUE(second->started());
  ASSERT_TRUE(second->waitForText(kExitPrompt, 30s)) << second->capture();
  std::this_thread::sleep_for(200ms);
  const auto dialog = closingDialog(second->lines());
  ASSERT_TRUE(dialog) << second->capture();
  const std::string expected = words(kAlreadyRunning + "\n\n" + kExitPrompt);
  EXPECT_EQ(dialog->text.substr(0, expected.size()), expected) << second->capture();
  EXPECT_EQ(second->capture().find("Установка размера окна"), std::string::npos)
      << second->capture();
  if (otherFolder) {
    EXPECT_FALSE(std::filesystem::exists(run.otherWorkspace()));
  }

  second->sendKeys({"Enter"});
  EXPECT_EQ(second->waitForExit(10s), std::optional<int>(0)) << second->capture();
  expectTerminalGivenBack(*second);
  EXPECT_EQ(vmxtest::listDir(run.workspace()), workspace);
  EXPECT_EQ(readLines(run.carFile(".log")), requests);
  EXPECT_TRUE(std::filesystem::exists(run.carFile(".pid")))
      << "the first copy's server was stopped";
  if (otherFolder) {
    EXPECT_FALSE(std::filesystem::exists(run.otherWorkspace()));
  }
}

// With no car screen listed for 30 s the program says what to check, in a
// waiting banner that goes once the car is listed.
void expectNoCarSeenUntilListed(TmuxSession& t) {
  std::vector<std::string> screen;
  ASSERT_TRUE(TmuxSession::waitUntil(
      [&] {
        screen = t.lines();
        return joined(screen).find("Автомобиль не виден") != std::string::npos;
      },
      30s))
      << t.capture();
  const auto dialog = closingDialog(screen, "Автомобиль не виден");
  ASSERT_TRUE(dialog) << joined(screen);
  EXPECT_EQ(dialog->text, words(kNoCarSeen + (kWindows ? kNoDriver : ""))) << joined(screen);
  EXPECT_TRUE(TmuxSession::waitUntil(
      [&] { return t.capture().find("Автомобиль не виден") == std::string::npos; }, 30s))
      << t.capture();
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class RemovalRun : public ::testing::TestWithParam<Case> {};

TEST_P(RemovalRun, EndsWithOneHonestBanner) {
  const Case& c = GetParam();
  CarRun run(c);
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;
  // However the run ends: nothing reached the strangers on [::1].
  struct StrangersUntouched {
    CarRun& run;
    ~StrangersUntouched() {
      for (const auto& [port, taken] : run.strangerConnections())
        EXPECT_EQ(taken, 0) << "connections to [::1]:" << port;
    }
  } strangersUntouched{run};
  run.start();
  TmuxSession& t = run.t();
  ASSERT_TRUE(t.started());

  if (c.smallWindowFirst) {
    ASSERT_TRUE(t.waitForText("СДВИГАЙТЕ УГОЛ МЫШКОЙ", 20s)) << t.capture();
    // Nothing moves on while the window is small.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.capture().find("Проверка операционной системы"), std::string::npos);
    if (kWindows) {
      // Wine's console never sees a window grow: the rest is Linux's.
      expectCtrlCEnds(t);
      return;
    }
    t.resize(160, 48);
  }

  if (c.update == Update::accept || c.update == Update::decline) {
    ASSERT_TRUE(t.waitForText("Обнаружена новая версия", 30s)) << t.capture();
    // Black reads on the question's yellow-green; white would not.
    const auto question = screenShowing(t, "Обнаружена", 1s);
    EXPECT_EQ(textColourAt(question, "Обнаружена"), "black") << joined(question);
    answer(t, c.update == Update::accept ? 1 : 2, "Tab");
  }

  // Without a car reached, the run ends before the user is asked anything.
  const bool asked = c.update != Update::accept && c.outcome != Outcome::noCar;
  if (asked) {
    ASSERT_TRUE(t.waitForText("УДАЛЕНИЕ VELMORIX", 30s)) << t.capture();
    // The server has written the car as it is, and nothing touched it yet.
    run.initial = readJson(run.carFile(".json"));
    for (const auto& line : readLines(run.carFile(".log")))
      EXPECT_EQ(line.rfind("shell:", 0), std::string::npos) << line;
    if (!c.versionRow.empty()) {
      // The reason on the row's own line.
      EXPECT_NE(rowWith(t, "Версия скрипта").find(c.versionRow), std::string::npos) << t.capture();
    }
    // The run went on without a question: nothing was offered.
    if (c.update == Update::refused) {
      EXPECT_EQ(t.capture().find("Обнаружена новая версия"), std::string::npos) << t.capture();
    }
    if (c.secondCopy != Case::SecondCopy::none) {
      expectSecondCopyLeavesTheFirstAlone(run, c.secondCopy == Case::SecondCopy::otherFolder);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (c.consent == Consent::ctrlCAtWarning) {
      expectCtrlCEnds(t);
      for (const auto& line : readLines(run.carFile(".log")))
        EXPECT_EQ(line.rfind("shell:pm ", 0), std::string::npos) << line;
      return;
    }
    answer(t, c.consent == Consent::cancelAtWarning ? 1 : 2, "Right");
  }
  const bool awakeChecked = StandInInhibitor::active();
  if (asked && c.consent != Consent::cancelAtWarning) {
    ASSERT_TRUE(t.waitForText("Начать удаление?", 10s)) << t.capture();
    if (awakeChecked) {
      EXPECT_FALSE(std::filesystem::exists(run.awakeLog()))
          << "asked to stay awake before the user's yes";
    }
    answer(t, c.consent == Consent::cancelAndWait ? 1 : 2, "Tab");
  }
  // From the user's yes on, the computer is kept awake.
  const bool yes = asked && (c.consent == Consent::remove || c.consent == Consent::ctrlCOnTheCar);
  vmxtest::InhibitorNotes awake;
  if (c.consent == Consent::ctrlCOnTheCar) {
    if (awakeChecked) {
      awake = awakeAsked(run.awakeLog());
      ASSERT_NE(awake.child, 0) << "never asked to stay awake";
      expectHolding(awake);
    }
    expectCtrlCEnds(t);
    if (awakeChecked) expectReleased(awake);
    return;
  }

  if (c.carSeenLate) {
    expectNoCarSeenUntilListed(t);
    if (::testing::Test::HasFatalFailure()) return;
  }
  if (c.authorizationAsked) {
    // The warning, in black on orange.
    const auto warning =
        screenShowing(t, "Авторизуйте соединение на экране (экранах) автомобиля", 30s);
    EXPECT_EQ(textColourAt(warning, "Авторизуйте"), "black") << joined(warning);
  }
  if (awakeChecked && yes) {
    awake = awakeAsked(run.awakeLog());
    ASSERT_NE(awake.child, 0) << "never asked to stay awake";
    // Still on the car after its warning: kept awake.
    if (c.authorizationAsked) expectHolding(awake);
  }

  ASSERT_TRUE(t.waitForText(kExitPrompt, 90s)) << t.capture();
  const auto when = std::chrono::steady_clock::now();
  // The banner is on screen at the next redraw after it was put up; its
  // text is whole once the button row is drawn.
  std::this_thread::sleep_for(200ms);
  const auto dialog = closingDialog(t.lines());
  ASSERT_TRUE(dialog) << t.capture();
  std::string expected = c.message;
  if (c.error != 0) expected += "\nERROR: " + std::to_string(c.error);
  expected += "\n\n" + std::string(kExitPrompt);
  EXPECT_EQ(dialog->text.substr(0, words(expected).size()), words(expected)) << t.capture();
  EXPECT_NE(dialog->text.find("Выход", words(expected).size()), std::string::npos) << dialog->text;
  EXPECT_EQ(dialog->text.find("ERROR:") != std::string::npos, c.error != 0) << dialog->text;
  const auto colored = t.lines(true);
  ASSERT_LT(size_t(dialog->row), colored.size());
  EXPECT_STREQ(colourName(promptBackground(colored[dialog->row])), colourName(c.colour))
      << colored[dialog->row];
  // Its text reads: black on orange, white on green and red.
  EXPECT_EQ(textColourAt(colored, kExitPrompt), c.colour == Colour::orange ? "black" : "white")
      << colored[dialog->row];

  // The banner came after the workspace was deleted; one the program did
  // not make is left as it was.
  if (c.medium == Medium::openExfatWorkspace) {
    EXPECT_EQ(vmxtest::listDir(run.workspace()), std::vector<std::string>{});
  } else {
    EXPECT_FALSE(std::filesystem::exists(run.workspace()));
  }
  // With it, the computer may sleep again; without the user's yes it was
  // never kept awake.
  if (awakeChecked && yes) expectReleased(awake);
  if (awakeChecked && !yes) {
    EXPECT_FALSE(std::filesystem::exists(run.awakeLog()));
  }

  if (c.consent == Consent::cancelAndWait) {
    // Left alone, the cancelled program ends by itself after its long wait.
    const auto waited = 600s / VMX_RUN_TIME_DIVISOR;
    EXPECT_EQ(t.waitForExit(waited + 15s), std::optional<int>(1)) << t.capture();
    EXPECT_GT(std::chrono::steady_clock::now() - when, waited - 2s);
  } else {
    t.sendKeys({"Enter"});
    EXPECT_EQ(t.waitForExit(10s), std::optional<int>(0)) << t.capture();
  }
  expectTerminalGivenBack(t);
  if (c.medium != Medium::openExfatWorkspace) {
    EXPECT_FALSE(std::filesystem::exists(run.workspace()));
  }

  checkCar(c, run);

  if (c.update != Update::none && !(c.update == Update::accept && c.statement == Statement::good)) {
    // Nothing installed: the program is the one the run started with.
    EXPECT_TRUE(vmxtest::readFile(run.program()) == vmxtest::readFile(CarRun::builtProgram()))
        << "the program file was changed";
    EXPECT_FALSE(std::filesystem::exists(run.program() + ".bak"));
  }
  if (c.update == Update::accept && c.statement == Statement::good) {
    EXPECT_TRUE(vmxtest::readFile(run.program()) == run.served())
        << "the program was not replaced by the served build";
    if (kWindows) {
      // A running exe cannot be overwritten on Windows: the old one was
      // moved aside, and the next start deletes it.
      const std::string bak = run.program() + ".bak";
      EXPECT_TRUE(std::filesystem::exists(bak));
      auto again = run.startAgain();
      ASSERT_TRUE(again->waitForText("УДАЛЕНИЕ VELMORIX", 30s)) << again->capture();
      EXPECT_FALSE(std::filesystem::exists(bak));
      expectCtrlCEnds(*again);
    } else {
      EXPECT_EQ(vmxtest::fileMode(run.program()), run.programMode());
    }
  }
}

const Case kCases[] = {
    {.name = "ClassicBothDevices",
     .scenario = "classic_large",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo},
    {.name = "RestyleWithRearScreen",
     .scenario = "restyle_rear",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8295B0001f"},
     .hosts = windowsToo},
    {.name = "RestyleWithoutRearScreen",
     .scenario = "restyle_norear",
     .message = kDone + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8295B0002f"}},
    {.name = "FrontDeviceOnly",
     .scenario = "front_only",
     .message = kFrontOnlyDone,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f"}},
    {.name = "RearDeviceOnly",
     .scenario = "rear_only",
     .message = kOneRow + "Для передних экранов переключите USB-шнур и запустите скрипт еще раз\n" +
                kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001r"}},
    {.name = "VinWithColourTagsAndLineBreaks",
     .scenario = "hostile_vin",
     .message = kHostileVinDone,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f"}},
    {.name = "NoPermissionForTheUsbDevice",
     .scenario = "no_usb_permission",
     .message = kNoUsbPermission,
     .error = 5001,
     .colour = Colour::red,
     .outcome = Outcome::nothingRemoved},
    {.name = "StoreAppMissing",
     .scenario = "store_missing",
     .message = "Магазин и/или Helpwing не установлены.",
     .error = 10101,
     .colour = Colour::red,
     .outcome = Outcome::nothingRemoved,
     .hosts = windowsToo},
    {.name = "StoreDumpWithoutSignature",
     .scenario = "store_unsigned",
     .message = "Фатальная ошиибка. Не найдена подпись приложения VMX.",
     .error = 10006,
     .colour = Colour::red,
     .outcome = Outcome::nothingRemoved},
    {.name = "SupportAppSignedOtherwise",
     .scenario = "support_foreign",
     .message = "Фатальная ошиибка. Ошибка кросс-проверки подписией приложений VMX.",
     .error = 10009,
     .colour = Colour::red,
     .outcome = Outcome::someRemoved,
     .hosts = windowsToo},
    {.name = "CarRefusesARemoval",
     .scenario = "removal_refused",
     .message = kBothRows + "Не удалось удалить пакетов магазина: 1. Запустите скрипт еще раз\n" +
                kVinLine,
     .error = 0,
     .colour = Colour::orange,
     .outcome = Outcome::refusedKept,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo},
    {.name = "CarDoesNotEnableALauncher",
     .scenario = "launcher_refused",
     .message = kBothRows + "Не удалось включить штатных ланчеров: 1. Запустите скрипт еще раз\n" +
                kVinLine,
     .error = 0,
     .colour = Colour::orange,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f"}},
    // The warning stays up long enough to be read, colours and all.
    {.name = "UnauthorizedThenAllowed",
     .scenario = "unauthorized_a_while",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .authorizationAsked = true,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"}},
    {.name = "PassengerListingFloods",
     .scenario = "listing_flood",
     .message = kCommandFailed,
     .error = 6003,
     .colour = Colour::red,
     .outcome = Outcome::nothingRemoved},
    {.name = "UnpluggedBeforeTheFinalCheck",
     .scenario = "unplugged_before_final",
     .message = kNoLink,
     .error = 5005,
     .colour = Colour::red,
     .outcome = Outcome::nothingRemoved},
    {.name = "UnpluggedDuringThePass",
     .scenario = "unplugged_mid_pass",
     .message = kCommandFailed,
     .error = 10005,
     .colour = Colour::red,
     .outcome = Outcome::someRemoved},
    {.name = "CancelAtTheWarningThenEnter",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    {.name = "CtrlCAtTheWarning",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .consent = Consent::ctrlCAtWarning,
     .hosts = windowsToo},
    {.name = "CtrlCWhileTheCarIsWorkedOn",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::someRemoved,
     .consent = Consent::ctrlCOnTheCar},
    {.name = "CancelAtTheStartAndWait",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .consent = Consent::cancelAndWait},
    {.name = "UpdateDeclined",
     .scenario = "restyle_norear",
     .message = kDone + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .update = Update::decline,
     .versionRow = "Устаревшая"},
    {.name = "UpdateAccepted",
     .scenario = "classic",
     .message = "Скрипт обновлен - перезапустите !",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::noCar,
     .update = Update::accept,
     .hosts = windowsToo},
    // Published but not signed as it must be: never offered, the run goes
    // on as with the current build, and the information pane says why.
    {.name = "UpdateSignedByAnotherKeyIsNotOffered",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .update = Update::refused,
     .statement = Statement::otherKey,
     .versionRow = "Подпись обновления неверна",
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    {.name = "UpdateForAnotherHostIsNotOffered",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .update = Update::refused,
     .statement = Statement::otherHost,
     .versionRow = "Обновление для другой ОС",
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    {.name = "UpdateOfTheSameReleaseIsNotOffered",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .update = Update::refused,
     .statement = Statement::equalRelease,
     .versionRow = "Обновление не новее этой",
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    {.name = "UpdateOfAnOlderReleaseIsNotOffered",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .update = Update::refused,
     .statement = Statement::olderRelease,
     .versionRow = "Обновление не новее этой",
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    {.name = "UpdateWithoutStatementIsNotOffered",
     .scenario = "classic",
     .message = "",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::nothingRemoved,
     .update = Update::refused,
     .statement = Statement::none,
     .versionRow = "Обновление без подписи",
     .consent = Consent::cancelAtWarning,
     .hosts = windowsToo},
    // The statement verifies, but the installer served is not the one it
    // names: offered, accepted, and then refused before anything is written.
    {.name = "InstallerSwappedAfterSigningIsRefused",
     .scenario = "classic",
     .message = "Фатальная ошиибка. Скрипта удаления не смог обновиться. Попробуйте еще раз.",
     .error = 1014,
     .colour = Colour::red,
     .outcome = Outcome::noCar,
     .update = Update::accept,
     .statement = Statement::swappedInstaller,
     .hosts = windowsToo},
    {.name = "ClassicFromAFatStick",
     .scenario = "classic",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo,
     .medium = Medium::fatStick},
    {.name = "FrontDeviceOnlyFromAnExfatStick",
     .scenario = "front_only",
     .message = kFrontOnlyDone,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f"},
     .medium = Medium::exfatStick},
    {.name = "UpdateAcceptedOnAFatStick",
     .scenario = "classic",
     .message = "Скрипт обновлен - перезапустите !",
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::noCar,
     .update = Update::accept,
     .hosts = windowsToo,
     .medium = Medium::fatStick},
    // Anyone could swap the tools there, but anyone could as well replace
    // the program itself, which lies beside them.
    {.name = "ExfatStickThatEveryoneMayWrite",
     .scenario = "classic",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .medium = Medium::openExfatStick},
    {.name = "FatStickShownAsEveryonesAsOnAMac",
     .scenario = "front_only",
     .message = kFrontOnlyDone,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f"},
     .hosts = windowsToo,
     .medium = Medium::openFatStick},
    // Nobody else may replace a program in the user's own folder: what it
    // runs may not lie where anyone could swap it between unpack and start.
    {.name = "WorkspaceThatEveryoneMayWriteBesideAPrivateProgram",
     .scenario = "classic",
     .message = kNoWorkspace,
     .error = 0,
     .colour = Colour::red,
     .outcome = Outcome::noCar,
     .medium = Medium::openExfatWorkspace},
    // Debian's adb server and a real Windows: the server on 127.0.0.1,
    // "localhost" first ::1. Whatever listens on [::1] gets nothing.
    {.name = "StrangerOnTheIpv6LoopbackGetsNothing",
     .scenario = "classic",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo,
     .strangerOnIpv6 = true},
    {.name = "SmallWindowThenEnlarged",
     .scenario = "front_only",
     .message = kFrontOnlyDone,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .smallWindowFirst = true,
     .hosts = windowsToo},
    {.name = "SecondCopyFromTheSameFolder",
     .scenario = "classic",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo,
     .secondCopy = Case::SecondCopy::sameFolder},
    {.name = "SecondCopyFromAnotherFolder",
     .scenario = "classic",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo,
     .secondCopy = Case::SecondCopy::otherFolder},
    {.name = "CarSeenAfterFortySeconds",
     .scenario = "car_seen_late",
     .message = kBothRows + kVinLine,
     .error = 0,
     .colour = Colour::green,
     .outcome = Outcome::allStoreGone,
     .launchersEnabledOn = {"LI8155A0001f", "LI8155A0001r"},
     .hosts = windowsToo,
     .carSeenLate = true},
};

std::vector<Case> casesOfThisHost() {
  std::vector<Case> out;
  for (const auto& c : kCases)
    if (!(kWindows || kSelfDrawn) || c.hosts == windowsToo) out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RemovalRun, ::testing::ValuesIn(casesOfThisHost()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vmx
