// A build with the update key (the test key, release 1000) against the
// loopback update server: the statement beside the installer decides
// whether an update is offered, and the self-update installs only the very
// installer that an accepted statement names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "os/self_path.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "test_signer.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "update_server.h"
#include "upkeep/host_os.h"
#include "upkeep/md5.h"
#include "upkeep/published_release.h"
#include "upkeep/self_updater.h"
#include "upkeep/update_key.h"
#include "upkeep/workspace.h"

namespace vmx {
namespace {

using vmxtest::TestKey;
using vmxtest::UpdateServer;

constexpr const char* kInstaller = "vmx-uninstaller-linux";
constexpr uint64_t kRunning = UPKEEP_RUNNING_RELEASE;

const char* name(ReleaseVerdict v) {
  switch (v) {
    case ReleaseVerdict::accepted:
      return "accepted";
    case ReleaseVerdict::noKey:
      return "noKey";
    case ReleaseVerdict::missing:
      return "missing";
    case ReleaseVerdict::badSignature:
      return "badSignature";
    case ReleaseVerdict::otherHost:
      return "otherHost";
    case ReleaseVerdict::notNewer:
      return "notNewer";
  }
  return "?";
}

std::string md5Of(const std::string& bytes) {
  Md5Digest d;
  d.update(bytes.data(), bytes.size());
  return d.hex();
}

class SignedUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = TestKey::load(UPKEEP_UPDATE_KEY);
    ASSERT_TRUE(loaded) << UPKEEP_UPDATE_KEY;
    key.emplace(*loaded);
    prepare();
  }

  // A fresh run with the old program in place and the download event open.
  void prepare() {
    resetRunState();
    resetRecords();
    resetBanners();
    setExitAction([](int) {});
    setTimeDivisor(20);
    oldBytes = vmxtest::readFile("/bin/true");
    ASSERT_FALSE(oldBytes.empty());
    vmxtest::writeFile(exe, oldBytes, 0751);
    os::recordStartPath(exe.c_str());
    HostOS = kHostLinux;
    ASSERT_EQ(CheckWritePermission(), 0);
    addEventData("Загрузка обновления скрипта удаления", 0, 10, InfoScaleType_secondsticker);
  }

  void TearDown() override {
    setRedrawRequester(nullptr);
    setTimeDivisor(1);
    resetBanners();
    os::recordStartPath("");
  }

  // The program is untouched and nothing but the workspace lies beside it.
  void expectNothingInstalled() {
    EXPECT_TRUE(vmxtest::readFile(exe) == oldBytes);
    EXPECT_EQ(vmxtest::fileMode(exe), 0751u);
    EXPECT_EQ(vmxtest::listDir(dir.path()),
              (std::vector<std::string>{"velmorix_uninst_tmp", "vmxuninstaller"}));
    EXPECT_FALSE(currentBanner().visible);
  }

  std::optional<TestKey> key;
  vmxtest::TempDir dir;
  std::string exe = dir / "vmxuninstaller";
  std::string oldBytes;
  std::string newBytes = vmxtest::randomBytes(1024 * 1024 + 5, 11);
};

TEST_F(SignedUpdateTest, TheBuildCarriesTheTestKeyAndRelease) {
  ASSERT_NE(updateKey(), nullptr);
  EXPECT_EQ(*updateKey(), key->point());
  EXPECT_EQ(runningRelease(), kRunning);
}

TEST_F(SignedUpdateTest, ThePublishedStatementDecidesTheOffer) {
  const TestKey other = TestKey::generate();
  struct Case {
    const char* what;
    std::optional<std::string> statement;  // none: not published
    const char* mode;
    ReleaseVerdict verdict;
  };
  const Case cases[] = {
      {"signed, this host, newer", vmxtest::statementFor(*key, kHostLinux, kRunning + 1, newBytes),
       "files", ReleaseVerdict::accepted},
      {"through a redirect", vmxtest::statementFor(*key, kHostLinux, kRunning + 1, newBytes),
       "redirect", ReleaseVerdict::accepted},
      {"signed by another key", vmxtest::statementFor(other, kHostLinux, kRunning + 1, newBytes),
       "files", ReleaseVerdict::badSignature},
      {"for another host", vmxtest::statementFor(*key, kHostWindows, kRunning + 1, newBytes),
       "files", ReleaseVerdict::otherHost},
      {"equal release", vmxtest::statementFor(*key, kHostLinux, kRunning, newBytes), "files",
       ReleaseVerdict::notNewer},
      {"older release", vmxtest::statementFor(*key, kHostLinux, kRunning - 1, newBytes), "files",
       ReleaseVerdict::notNewer},
      {"no statement (404)", std::nullopt, "files", ReleaseVerdict::missing},
      {"a page, not a statement", std::string("<html>moved</html>\n"), "files",
       ReleaseVerdict::badSignature},
      {"far too long", std::string(1 << 20, 'x'), "files", ReleaseVerdict::badSignature},
      // Taken from plain HTTP it would prove nothing about the server either.
      {"redirected to plain http", vmxtest::statementFor(*key, kHostLinux, kRunning + 1, newBytes),
       "redirect-http", ReleaseVerdict::missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    server.publish(kInstaller, newBytes);
    if (c.statement) server.publish(std::string(kInstaller) + ".sig", *c.statement);
    gError = 0;
    ReleaseCheck check = checkPublishedRelease();
    EXPECT_STREQ(name(check.verdict), name(c.verdict));
    EXPECT_EQ(check.accepted.has_value(), c.verdict == ReleaseVerdict::accepted);
    // Not an error of the run: the run goes on without the update.
    EXPECT_EQ(gError, 0);
  }
}

TEST_F(SignedUpdateTest, InstallsTheInstallerTheStatementNames) {
  UpdateServer server;
  ASSERT_TRUE(server.ready());
  server.publish(kInstaller, newBytes);
  server.publish(std::string(kInstaller) + ".sig",
                 vmxtest::statementFor(*key, kHostLinux, kRunning + 1, newBytes));
  ReleaseCheck check = checkPublishedRelease();
  ASSERT_TRUE(check.accepted);

  ASSERT_EQ(SelfUpdater(md5Of(newBytes), check.accepted), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_TRUE(vmxtest::readFile(exe) == newBytes);
  EXPECT_EQ(vmxtest::fileMode(exe), 0751u);
  EXPECT_TRUE(currentBanner().visible);
}

TEST_F(SignedUpdateTest, RefusesAnythingElseAndLeavesTheProgramWhole) {
  struct Case {
    const char* what;
    std::string signedBytes;  // what the statement names
    std::string servedBytes;  // what the server serves (and its checksum names)
    bool statementGiven;
    int64_t code;
    const char* mode = "files";
  };
  std::string sameSize = newBytes;
  sameSize[sameSize.size() / 2] ^= 0x20;
  const Case cases[] = {
      {"no accepted statement", newBytes, newBytes, false, 1013},
      {"swapped after signing, same size", newBytes, sameSize, true, 1014},
      {"swapped after signing, longer", newBytes, newBytes + "x", true, 1014},
      {"swapped after signing, shorter", newBytes, newBytes.substr(1), true, 1014},
      // No length announced and no end to the body: the download stops at
      // the statement's size.
      {"no length, 300 MiB sent", newBytes, newBytes, true, 1014, "nolength-huge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    // The download's size on disk, as the progress task saw it.
    uint64_t mostOnDisk = 0;
    setRedrawRequester([&] {
      std::lock_guard<std::mutex> lock(recordsMutex());
      mostOnDisk = std::max<uint64_t>(mostOnDisk, OngoingEvent.infoProgress);
    });
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    // Signed when the right installer was up, then the installer replaced
    // and its checksum with it: the statement still verifies.
    server.publish(std::string(kInstaller) + ".sig",
                   vmxtest::statementFor(*key, kHostLinux, kRunning + 1, c.signedBytes));
    server.publish(kInstaller, c.servedBytes);
    ReleaseCheck check = checkPublishedRelease();
    ASSERT_STREQ(name(check.verdict), "accepted");

    EXPECT_EQ(SelfUpdater(md5Of(c.servedBytes), c.statementGiven ? check.accepted : std::nullopt),
              1);
    EXPECT_EQ(gError, c.code);
    setRedrawRequester(nullptr);
    EXPECT_LE(mostOnDisk, c.signedBytes.size());
    expectNothingInstalled();
  }
}

}  // namespace
}  // namespace vmx
