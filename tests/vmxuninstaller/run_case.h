// One whole run as a row of a table: the car, what the user answers, where
// the program starts from, and what must show and be left on the car. A row
// says only what differs from a plain removal on the classic car. (Every
// field has an initializer: the rows leave most of them out.)
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "screen_readers.h"

namespace vmx::runs {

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
enum class Consent {
  remove,
  cancelAtWarning,
  cancelAndWait,
  ctrlCAtWarning,
  ctrlCOnTheCar,
  // A line of scroll (Down, as a wheel or trackpad sends it) at the warning,
  // then Enter: the focused "Отмена" is pressed, as without the scroll.
  scrollAtWarning,
};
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
// A second copy of the program, started while the run waits at its
// warning: the same file, or a copy of it in a folder of its own.
enum class SecondCopy { none, sameFolder, otherFolder };
enum class Outcome {
  allStoreGone,    // every store-signed package removed for every user
  refusedKept,     // all gone but the ones the car refused
  someRemoved,     // failed in the pass: whatever was removed was the store's
  nothingRemoved,  // the car was never changed
  noCar,           // no ADB server was ever started
};

struct Case {
  const char* name;
  const char* scenario = "classic";
  std::string message = "";  // the closing text before the error line and the prompt
  int error = 0;             // the code on the ERROR line; 0: no such line
  Colour colour = Colour::green;
  Outcome outcome = Outcome::allStoreGone;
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
  // When not empty: the Android users whose packages the run listed, in order.
  std::vector<int> listedUsers = {};
  // Another account listening on 127.0.0.1 at the program's own port before
  // the program starts, answering as an ADB server would with a car of its
  // own; it must never be asked anything.
  bool strangerOnOwnPort = false;
  SecondCopy secondCopy = SecondCopy::none;
  // No car screen is listed for the first 40 s of the discovery.
  bool carSeenLate = false;
  // How the update server serves (tests/upkeep/https_server.py).
  const char* serverMode = "files";
};

inline void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace vmx::runs
