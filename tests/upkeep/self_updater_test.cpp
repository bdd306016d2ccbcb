#include "upkeep/self_updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <optional>

#include "os/self_path.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "update_server.h"
#include "upkeep/host_os.h"
#include "upkeep/md5.h"
#include "upkeep/remote_md5.h"
#include "upkeep/workspace.h"

namespace vmx {
namespace {

using vmxtest::UpdateServer;

constexpr const char* kInstaller = "vmx-uninstaller-linux";
constexpr const char* kDownloadEvent = "Загрузка обновления скрипта удаления";

struct Shown {
  std::string name;
  uint64_t progress;
  uint64_t full;
  int64_t scale;
};

class SelfUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }

  // A fresh run with the old program in place and the download event open.
  void prepare() {
    resetRunState();
    resetRecords();
    resetBanners();
    setExitAction([](int) {});
    setTimeDivisor(20);
    shown.clear();
    setRedrawRequester([this] {
      std::lock_guard<std::mutex> lock(recordsMutex());
      shown.push_back({OngoingEvent.infoName, OngoingEvent.infoProgress,
                       OngoingEvent.infoProgressTFull, OngoingEvent.infoScaleType});
    });

    // The running program: a copy of a small executable.
    oldBytes = vmxtest::readFile("/bin/true");
    ASSERT_FALSE(oldBytes.empty());
    vmxtest::writeFile(exe, oldBytes, 0751);
    os::recordStartPath(exe.c_str());
    HostOS = kHostLinux;
    ASSERT_EQ(CheckWritePermission(), 0);
    addEventData(kDownloadEvent, 0, 10, InfoScaleType_secondsticker);
  }

  void TearDown() override {
    setRedrawRequester(nullptr);
    setTimeDivisor(1);
    resetBanners();
    os::recordStartPath("");
  }

  std::string md5Of(const std::string& bytes) {
    Md5Digest d;
    d.update(bytes.data(), bytes.size());
    return d.hex();
  }

  bool downloadLeft() {
    const auto names = vmxtest::listDir(tmpDirPath);
    return std::find(names.begin(), names.end(), kDownloadFile) != names.end();
  }

  std::vector<InfoElement> events() {
    std::lock_guard<std::mutex> lock(recordsMutex());
    return InfoEvents;
  }

  vmxtest::TempDir dir;
  std::string exe = dir / "vmxuninstaller";
  std::string oldBytes;
  std::string newBytes = vmxtest::randomBytes(3 * 1024 * 1024 + 17, 42);
  std::vector<Shown> shown;
};

TEST_F(SelfUpdaterTest, ReplacesTheExecutableWithTheVerifiedDownload) {
  struct Case {
    const char* mode;
    bool announcesLength;
  };
  for (const Case c : {Case{"files", true}, Case{"nolength", false}, Case{"redirect", true}}) {
    SCOPED_TRACE(c.mode);
    prepare();
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    server.publish(kInstaller, newBytes);

    ASSERT_EQ(SelfUpdater(md5Of(newBytes)), 0);
    EXPECT_EQ(gError, 0);
    EXPECT_TRUE(vmxtest::readFile(exe) == newBytes);
    EXPECT_EQ(vmxtest::fileMode(exe), 0751u);
    // The banner deletes the workspace; nothing else is left beside the program.
    EXPECT_EQ(vmxtest::listDir(dir.path()), std::vector<std::string>{"vmxuninstaller"});

    const auto rows = events();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].infoName, kDownloadEvent);
    EXPECT_EQ(rows[0].infoResult, "OK");
    EXPECT_EQ(rows[0].infoLevel, InfoNormal);
    EXPECT_EQ(rows[1].infoName, "Обновление скрипта удаления");
    EXPECT_EQ(rows[1].infoResult, "УСПЕШНО");
    EXPECT_EQ(rows[1].infoLevel, InfoNormal);

    // Progress in bytes on disk against the announced size; the server sends
    // slowly enough for several reports. The last one sets the announced size.
    const uint64_t full = c.announcesLength ? newBytes.size() : 0;
    std::vector<uint64_t> seen;
    for (const auto& s : shown) {
      if (s.name != kDownloadEvent || s.scale != InfoScaleType_megabytes) continue;
      EXPECT_EQ(s.full, full);
      seen.push_back(s.progress);
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.back(), full);
    seen.pop_back();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 1u);
    EXPECT_LE(seen.back(), newBytes.size());

    BannerState banner = currentBanner();
    EXPECT_TRUE(banner.visible);
    EXPECT_EQ(banner.text.rfind("Скрипт обновлен - перезапустите !", 0), 0u);
    EXPECT_EQ(banner.level, InfoNormal);
  }
}

TEST_F(SelfUpdaterTest, FailuresLeaveTheExecutableWhole) {
  struct Case {
    const char* what;
    std::optional<std::string> mode;  // none: nothing listens
    bool published;
    std::string remote;  // empty: the download's true checksum
    std::string host;
    int64_t code;
  };
  const std::string truth = md5Of(newBytes);
  const Case cases[] = {
      {"host without installer", "files", true, "", "", 1001},
      {"nothing listens", std::nullopt, false, "", kHostLinux, 1002},
      {"HEAD refused, GET would work", "nohead", true, "", kHostLinux, 1003},
      {"installer missing", "files", false, "", kHostLinux, 1003},
      {"connection cut in the body", "cut", true, "", kHostLinux, 1007},
      {"checksum of another build", "files", true, std::string(32, '0'), kHostLinux, 1010},
      {"body longer than HEAD announced", "overlong", true, "", kHostLinux, 1007},
      {"GET announces more than HEAD", "announced-overlong", true, "", kHostLinux, 1007},
      {"300 MiB announced, past the cap", "huge", true, "", kHostLinux, 1007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    HostOS = c.host;
    std::unique_ptr<UpdateServer> server;
    if (c.mode) {
      server = std::make_unique<UpdateServer>(*c.mode);
      ASSERT_TRUE(server->ready());
      if (c.published) server->publish(kInstaller, newBytes);
    }
    EXPECT_EQ(SelfUpdater(c.remote.empty() ? truth : c.remote), 1);
    EXPECT_EQ(gError, c.code);
    EXPECT_TRUE(vmxtest::readFile(exe) == oldBytes);
    EXPECT_EQ(vmxtest::fileMode(exe), 0751u);
    EXPECT_EQ(vmxtest::listDir(dir.path()),
              (std::vector<std::string>{"velmorix_uninst_tmp", "vmxuninstaller"}));
    // A failed download is gone at once, before the fatal banner.
    EXPECT_FALSE(downloadLeft());
    // The download event stays open for the playbook to finish.
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(currentBanner().visible);
    server.reset();
  }
}

// A server that stops sending: it answers TLS and then nothing, or sends a
// byte every 20 s (both as this test counts time). The update fails as
// failed requests do, well within 2 minutes, the program untouched.
TEST_F(SelfUpdaterTest, StalledServersEndTheUpdateAsAFailedRequest) {
  struct Case {
    const char* mode;
    int64_t code;
  };
  const Case cases[] = {
      {"silent", 1002},          // HEAD never answered
      {"silent-get", 1005},      // GET never answered
      {"trickle-1000ms", 1007},  // the body, a byte at a time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    prepare();
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    server.publish(kInstaller, newBytes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SelfUpdater(md5Of(newBytes)), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(gError, c.code);
    EXPECT_LT(took, std::chrono::seconds(120) / 20);
    EXPECT_TRUE(vmxtest::readFile(exe) == oldBytes);
    EXPECT_FALSE(downloadLeft());
    EXPECT_TRUE(events().empty());
  }
}

// A checksum file in upper case names the same build: the update goes
// through.
TEST_F(SelfUpdaterTest, APublishedChecksumInUpperCaseUpdates) {
  UpdateServer server;
  ASSERT_TRUE(server.ready());
  server.publish(kInstaller, newBytes);
  std::string upper = md5Of(newBytes);
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  server.publish(std::string(kInstaller) + ".md5", upper + "\n");

  auto [remote, rc] = getRemoteMD5ofInstaller();
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(SelfUpdater(remote), 0);
  EXPECT_EQ(gError, 0);
  EXPECT_TRUE(vmxtest::readFile(exe) == newBytes);
}

// The download file is put back by another name once it has been checked;
// what is installed is still what was checked.
TEST_F(SelfUpdaterTest, InstallsTheCheckedBytesWhateverTheFileBecomes) {
  UpdateServer server;
  ASSERT_TRUE(server.ready());
  server.publish(kInstaller, newBytes);
  const std::string download = tmpDirPath + kDownloadFile;
  const std::string forged = tmpDirPath + "forged";
  vmxtest::writeFile(forged, vmxtest::randomBytes(newBytes.size(), 7), 0755);

  // Each record operation asks for a redraw at once: the first one after the
  // check has passed is the swap's moment.
  bool swapped = false;
  setRedrawRequester([&] {
    std::lock_guard<std::mutex> lock(recordsMutex());
    if (!swapped && !InfoEvents.empty() && InfoEvents[0].infoResult == "OK")
      swapped = rename(forged.c_str(), download.c_str()) == 0;
  });

  ASSERT_EQ(SelfUpdater(md5Of(newBytes)), 0);
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(vmxtest::readFile(exe) == newBytes);
}

TEST_F(SelfUpdaterTest, UnwritableExecutableFailsWithoutStrayFiles) {
  // A folder where the program should be: the new file cannot be put there.
  ASSERT_EQ(unlink(exe.c_str()), 0);
  ASSERT_EQ(mkdir(exe.c_str(), 0755), 0);
  vmxtest::writeFile(exe + "/keep", "x");
  UpdateServer server;
  ASSERT_TRUE(server.ready());
  server.publish(kInstaller, newBytes);

  EXPECT_EQ(SelfUpdater(md5Of(newBytes)), 1);
  EXPECT_EQ(gError, 1012);
  EXPECT_EQ(vmxtest::readFile(exe + "/keep"), "x");
  EXPECT_EQ(vmxtest::listDir(dir.path()),
            (std::vector<std::string>{"velmorix_uninst_tmp", "vmxuninstaller"}));
  const auto rows = events();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].infoResult, "OK");
  EXPECT_EQ(rows[1].infoName, "Обновление скрипта удаления");
  EXPECT_EQ(rows[1].infoResult, "СБОЙ");
  EXPECT_EQ(rows[1].infoLevel, InfoCritical);
}

}  // namespace
}  // namespace vmx
