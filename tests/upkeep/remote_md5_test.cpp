#include "upkeep/remote_md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "os/self_path.h"
#include "shared/globals.h"
#include "update_server.h"
#include "upkeep/host_os.h"
#include "upkeep/self_md5.h"

namespace vmx {
namespace {

using vmxtest::UpdateServer;

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

class RemoteMd5Test : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRunState();
    HostOS = kHostLinux;
    vmxtest::writeFile(exe, "the running program", 0755);
    os::recordStartPath(exe.c_str());
    localMd5 = getSelfMD5().first;
    ASSERT_EQ(localMd5.size(), 32u);
  }
  void TearDown() override { os::recordStartPath(""); }

  vmxtest::TempDir dir;
  std::string exe = dir / "vmxuninstaller";
  std::string localMd5;
};

TEST_F(RemoteMd5Test, InstallerAddressIsOnTheTestServer) {
  EXPECT_EQ(getInstallerURL().first, "https://127.0.0.1:" + std::to_string(VMX_TEST_PORT) +
                                         "/installer/vmx-uninstaller-linux");
}

TEST_F(RemoteMd5Test, PublishedChecksumAnswers) {
  struct Case {
    const char* what;
    std::optional<std::string> published;  // none: 404
    const char* mode;
    int rc;
    int64_t code;
    bool equalsLocal;
  };
  const Case cases[] = {
      {"trailing line break", localMd5 + "\n", "files", 0, 0, true},
      {"white space around", " \t" + localMd5 + "\r\n\n", "files", 0, 0, true},
      // The same checksum in the other case: no update is offered.
      {"upper-case digits", upper(localMd5) + "\n", "files", 0, 0, true},
      {"another build", std::string(32, '0'), "files", 0, 0, false},
      // No usable answer: offline mode.
      {"error page", std::nullopt, "files", 1, 8008, false},
      {"file name after the digits", localMd5 + "  vmx-uninstaller-linux\n", "files", 1, 8008,
       false},
      {"empty file", "", "files", 1, 8008, false},
      {"redirect followed", localMd5 + "\n", "redirect", 0, 0, true},
      // The checksum is there over plain HTTP: never taken from there.
      {"redirect to plain http", localMd5 + "\n", "redirect-http", 1, 8007, false},
      {"long page", std::string(100000, 'a'), "files", 1, 8008, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    if (c.published) server.publish("vmx-uninstaller-linux.md5", *c.published);
    gError = 0;
    auto [text, rc] = getRemoteMD5ofInstaller();
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(gError, c.code);
    EXPECT_EQ(text == localMd5, c.equalsLocal);
    if (rc == 0) {
      EXPECT_EQ(text.size(), 32u);
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST_F(RemoteMd5Test, NoAnswerNamesTheFetch) {
  struct Case {
    const char* what;
    std::optional<UpdateServer::Cert> cert;  // none: nothing listens
    int64_t code;
  };
  const Case cases[] = {
      {"nothing listens", std::nullopt, 8007},
      // Proves that the certificate is verified.
      {"certificate from an unknown CA", UpdateServer::Cert::rogue, 8007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<UpdateServer> server;
    if (c.cert) {
      server = std::make_unique<UpdateServer>("files", *c.cert);
      ASSERT_TRUE(server->ready());
      server->publish("vmx-uninstaller-linux.md5", localMd5);
    }
    gError = 0;
    auto [text, rc] = getRemoteMD5ofInstaller();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(gError, c.code);
    EXPECT_EQ(text, "");
  }
}

// An exchange's headers are bounded: a server that sends more than 64 KiB
// of them, over all its answers, gives no answer, as if it could not be
// reached.
TEST_F(RemoteMd5Test, HeadersPastTheCapAreNoAnswer) {
  struct Case {
    const char* mode;
    int rc;
    int64_t code;
  };
  const Case cases[] = {
      {"headers-60k", 0, 0},
      {"headers-70k", 1, 8007},
      // Lines that look like status lines are headers too.
      {"http-lines-70k", 1, 8007},
      // 40 KiB in each of two answers.
      {"interim-40k", 1, 8007},
      {"redirect-40k", 1, 8007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    UpdateServer server(c.mode);
    ASSERT_TRUE(server.ready());
    server.publish("vmx-uninstaller-linux.md5", localMd5 + "\n");
    gError = 0;
    auto [text, rc] = getRemoteMD5ofInstaller();
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(gError, c.code);
    EXPECT_EQ(text, c.rc == 0 ? localMd5 : "");
  }
}

// The only slow case: the whole request is given 10 seconds.
TEST_F(RemoteMd5Test, ServerThatNeverAnswersTimesOutAfterTenSeconds) {
  UpdateServer server("hang");
  ASSERT_TRUE(server.ready());
  auto start = std::chrono::steady_clock::now();
  auto [text, rc] = getRemoteMD5ofInstaller();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(gError, 8007);
  EXPECT_GE(took, std::chrono::milliseconds(9500));
  EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(RemoteMd5Test, HostWithoutInstallerHasNoChecksum) {
  HostOS.clear();
  auto [text, rc] = getRemoteMD5ofInstaller();
  EXPECT_EQ(rc, 2);
  EXPECT_EQ(gError, 8006);
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace vmx
