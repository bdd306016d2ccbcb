// Pure rules of the inventory: package listing, screens, store lookup,
// cross-check, package-name validity and the package manager's replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "removal/cross_check.h"
#include "removal/package_list.h"
#include "removal/package_name.h"
#include "removal/pm_replies.h"
#include "removal/screens.h"
#include "shared/text.h"
#include "term/print.h"

namespace vmx {
namespace {

using Names = std::vector<std::string>;

TEST(PackageList, Table) {
  struct Case {
    const char* title;
    std::string reply;
    Names names;
  } cases[] = {
      {"plain", "package:com.a.b\npackage:android\n", {"com.a.b", "android"}},
      {"warnings and blank lines skipped",
       "WARNING: linker: something\n\npackage:com.a.b\n\n  \npackage:com.c\n",
       {"com.a.b", "com.c"}},
      {"prefix alone keeps an empty name", "package:\npackage:x.y\n", {"", "x.y"}},
      {"CRLF", "package:com.a.b\r\npackage:com.c\r\n", {"com.a.b", "com.c"}},
      {"fields split at any white space",
       "package:a.b package:c.d\tjunk package:e",
       {"a.b", "c.d", "e"}},
      {"prefix is case sensitive", "Package:com.a\nPACKAGE:com.b\n", {}},
      {"prefix must start the field", "xpackage:com.a\n", {}},
      {"duplicates and order kept", "package:b\npackage:a\npackage:b\n", {"b", "a", "b"}},
      {"empty reply", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(parsePackageList(c.reply), c.names);
  }
}

// "pm list packages --user N" as devices answer it when they refuse: the
// shapes people have published (a user the shell may not reach, the
// package manager not running, a refusal after part of the listing).
TEST(PackageList, RefusedListings) {
  const std::string securityException =
      "Exception occurred while executing 'list':\n"
      "java.lang.SecurityException: Shell does not have permission to access user 21473\n"
      " com.android.server.am.ActivityManagerService.handleIncomingUser:14983 "
      "android.app.ActivityManager.handleIncomingUser:4805 "
      "com.android.server.pm.PackageManagerShellCommand.translateUserId:3517 \n"
      "\tat com.android.server.am.UserController.handleIncomingUser(UserController.java:2680)\n"
      "\tat com.android.server.pm.PackageManagerShellCommand.runListPackages("
      "PackageManagerShellCommand.java:969)\n"
      "\tat android.os.ShellCommand.exec(ShellCommand.java:38)\n";
  struct Case {
    const char* title;
    std::string reply;
    bool refused;
  } cases[] = {
      {"security exception with its stack", securityException, true},
      {"the same after a blank line, tabs as spaces",
       "\nException occurred while executing 'list':\n"
       "java.lang.SecurityException: Shell does not have permission to access user 150\n"
       "        at "
       "com.android.server.am.UserController.handleIncomingUser(UserController.java:2895)\n",
       true},
      {"the same through a terminal (CRLF)",
       "Exception occurred while executing 'list':\r\njava.lang.SecurityException: Shell does "
       "not have permission to access user 21473\r\n",
       true},
      {"names, then the refusal",
       "package:com.qualcomm.qti.telephonyservice\npackage:com.velmorix.marketry\n"
       "Error: java.lang.SecurityException: Shell does not have permission to access user 10\n",
       true},
      {"an exception line alone", "java.lang.IllegalArgumentException: Bad user number: 21473\n",
       true},
      {"an exception without a message", "package:a.b\njava.lang.NullPointerException\n", true},
      {"package manager not running",
       "Error: Could not access the Package Manager.  Is the system running?\n", true},
      {"a failure in brackets", "Failure [not installed for 21473]\n", true},
      {"the package service gone (pm through cmd)", "cmd: Can't find service: package\n", true},
      {"the package service failing",
       "cmd: Failure calling service package: Failed transaction (2147483646)\n", true},
      {"a security exception in words",
       "Security exception: Shell does not have permission to access user 21473\n", true},
      {"an empty reply: a screen without packages", "", false},
      {"blank lines only", "\n\r\n  \n", false},
      {"a plain listing", "package:com.a.b\r\npackage:android\r\n", false},
      {"a linker warning before the names",
       "WARNING: linker: /system/lib/libdvm.so has text relocations.\npackage:com.a.b\n", false},
      {"names that hold the words",
       "package:com.example.java.lang.FooException\npackage:Error:\npackage:Failure\n", false},
      {"a stack frame alone", "\tat java.lang.Thread.run(Thread.java:1012)\n", false},
      {"another package of java.lang", "java.lang.Thread: started\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listingRefused(c.reply), c.refused) << c.title;
  }
}

// A listing of as many names as are taken is taken whole; one name more and
// nothing is taken. Fields without the prefix do not count.
TEST(PackageList, BoundOnNames) {
  const auto listing = [](size_t names, size_t others) {
    std::string reply;
    for (size_t i = 0; i < names; ++i) reply += "package:com.a" + std::to_string(i) + "\n";
    for (size_t i = 0; i < others; ++i) reply += "WARNING: x\n";
    return reply;
  };
  struct Case {
    const char* title;
    size_t names, others;
    bool taken;
  } cases[] = {
      {"at the bound", kMaxListedPackages, 0, true},
      {"at the bound among other lines", kMaxListedPackages, 5000, true},
      {"one past the bound", kMaxListedPackages + 1, 0, false},
      {"a flood", 10 * kMaxListedPackages, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto names = parsePackageList(listing(c.names, c.others));
    ASSERT_EQ(names.has_value(), c.taken);
    if (!c.taken) continue;
    ASSERT_EQ(names->size(), c.names);
    EXPECT_EQ(names->back(), "com.a" + std::to_string(c.names - 1));
  }
  // The last field alone past the bound still counts, with an empty name.
  EXPECT_FALSE(parsePackageList(listing(kMaxListedPackages, 0) + "package:").has_value());
}

std::string describe(const std::vector<ECUandUserAddr>& addrs) {
  std::string out;
  for (const auto& a : addrs) out += a.sid + "/" + std::to_string(a.uid) + "/" + a.letter + " ";
  return out;
}

TEST(Screens, PerUnitType) {
  struct Case {
    bool restyle, withoutRear;
    std::string f, r, expected;
  } cases[] = {
      {true, true, "Af", "", "Af/0/F Af/21473/P "},
      {true, false, "Af", "", "Af/0/F Af/21473/P Af/6174/R "},
      {true, false, "Af", "Br", "Af/0/F Af/21473/P Af/6174/R "},  // rear serial not consulted
      {false, true, "Af", "Br", "Af/0/F Af/21473/P Br/0/R "},
      {false, false, "Af", "", "Af/0/F Af/21473/P "},
      {false, true, "", "Br", "Br/0/R "},
      {false, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(describe(buildScreens(c.restyle, c.withoutRear, c.f, c.r)), c.expected);
  }
  EXPECT_STREQ(screenWord("R"), "заднего");
  EXPECT_STREQ(screenWord("P"), " пассажирского");
  EXPECT_STREQ(screenWord("F"), " главного");
}

TEST(StoreLookup, FirstScreenInOrderWins) {
  const std::string store(kStoreApp);
  EXPECT_EQ(findStoreScreen({{"a"}, {"b", store}, {store}}), 1);
  EXPECT_EQ(findStoreScreen({{store}, {store}}), 0);
  EXPECT_EQ(findStoreScreen({{"a"}, {}, {"com.velmorix.marketry2"}}), -1);
  EXPECT_EQ(findStoreScreen({}), -1);
}

TEST(CrossCheck, Table) {
  const std::string support(kSupportApp);
  struct Case {
    std::string name, sig, master;
    Verdict verdict;
  } cases[] = {
      {"com.x", "a1b2c3d4", "a1b2c3d4", Verdict::remove},
      {"com.x", "a1b2c3d5", "a1b2c3d4", Verdict::keep},
      {"com.x", "A1B2C3D4", "a1b2c3d4", Verdict::keep},  // no case folding
      {"com.x", "a1b2c3d", "a1b2c3d4", Verdict::keep},   // prefix is not equal
      {std::string(kStoreApp), "a1b2c3d4", "a1b2c3d4", Verdict::remove},
      {support, "a1b2c3d4", "a1b2c3d4", Verdict::remove},
      {support, "a1b2c3d5", "a1b2c3d4", Verdict::supportMismatch},
      {support, "a1b2c3d", "a1b2c3d4", Verdict::supportMismatch},
      {"com.x", "", "", Verdict::keep},  // no master signature: nothing goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.sig);
    EXPECT_EQ(crossCheck(c.name, c.sig, c.master), c.verdict);
  }
}

TEST(PackageName, Validity) {
  for (const char* ok : {"android", "com.lixiang.psglauncher", "com.android.providers.telephony",
                         "com.velmorix.marketry", "a_b.c9.D", "com.x2.3d"}) {
    EXPECT_TRUE(isValidPackageName(ok)) << ok;
  }
  for (const char* bad :
       {"", ".com.a", "com.a.", "com..a", "com.a;reboot", "com.a b", "-rf", "--user", "com.a|sh",
        "$(reboot)", "com.a\nreboot", "com.a'", "com.a\"", "com/a", "пакет.ру", "com.a\r"}) {
    EXPECT_FALSE(isValidPackageName(bad)) << bad;
  }
  EXPECT_TRUE(isValidPackageName(std::string(255, 'a')));
  EXPECT_FALSE(isValidPackageName(std::string(256, 'a')));
  EXPECT_EQ(displayableName("a\x1b[2Jb[red]"), "a?\?2Jb?red?");
  EXPECT_EQ(displayableName(std::string(100, 'x')).size(), 80u);
}

// Titles show a name between brackets; a name that would make them a colour
// tag would hide itself and colour the rest of the title.
TEST(PackageNames, ShownBetweenBracketsAsText) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"red", " red"},  {"Lime", " Lime"},         {"#000000", " #000000"},
      {"-", " -"},      {"red:blue", " red:blue"}, {"com.red", "com.red"},
      {"redx", "redx"}, {"android", "android"},
  };
  for (const auto& c : cases) {
    const std::string shown = displayableName(c.name);
    EXPECT_EQ(shown, c.shown) << c.name;
    const std::string title = "Опрос приложения (1/5)[" + shown + "] - сигнатура не найдена";
    EXPECT_EQ(term::parseTagged(title, term::colors::white).size(), utf8Length(title)) << c.name;
  }
}

TEST(PmReplies, Table) {
  EXPECT_TRUE(uninstallSucceeded("Success\n"));
  EXPECT_TRUE(uninstallSucceeded("Success\r\n"));
  EXPECT_FALSE(uninstallSucceeded("Failure [DELETE_FAILED_INTERNAL_ERROR]\n"));
  EXPECT_FALSE(uninstallSucceeded("Failure [not installed for 0]\n"));
  EXPECT_FALSE(uninstallSucceeded(""));
  EXPECT_FALSE(uninstallSucceeded("NoSuccess\n"));
  const char* p = "com.lixiang.psglauncher";
  EXPECT_TRUE(enableSucceeded("Package com.lixiang.psglauncher new state: enabled\n", p));
  EXPECT_FALSE(enableSucceeded("Error: Unknown package: com.lixiang.psglauncher\n", p));
  EXPECT_FALSE(enableSucceeded("Package com.lixiang.newlauncher new state: enabled\n", p));
  EXPECT_FALSE(enableSucceeded("Package com.lixiang.psglauncher new state: disabled\n", p));
}

}  // namespace
}  // namespace vmx
