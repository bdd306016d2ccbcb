#include "upkeep/unzip_bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>

#include "os/process.h"
#include "shared/globals.h"
#include "support.h"
#include "upkeep/tool_bundle.h"

namespace vmx {
namespace {

using vmxtest::TempDir;

struct Entry {
  std::string name;
  std::string bytes;
  bool stored = false;  // no compression: the data lies in the archive as is
};

// Writes a zip with libzip's writer and returns its bytes.
std::string makeZip(const std::vector<Entry>& entries) {
  TempDir d;
  const std::string path = d / "a.zip";
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
    zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    EXPECT_GE(idx, 0) << e.name;
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                             e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  EXPECT_EQ(zip_close(za), 0);
  return vmxtest::readFile(path);
}

std::span<const unsigned char> bytesOf(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

class UnzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRunState();
    target = dir / "ws/";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  }
  TempDir dir;
  std::string target;
};

TEST_F(UnzipTest, WritesEveryMemberWithOwnerOnlyMode) {
  const std::vector<Entry> entries = {
      {"adb", vmxtest::randomBytes(300 * 1024, 1)},
      {"libbase.so.0", std::string(200 * 1024, 'a')},
      {"aapt", "", true},
  };
  // A file from an earlier run, with other bits, is overwritten.
  vmxtest::writeFile(target + "adb", "old adb, longer than nothing", 0644);

  const std::string zip = makeZip(entries);
  ASSERT_EQ(unzipArchive(bytesOf(zip), target), 0);
  EXPECT_EQ(gError, 0);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(vmxtest::readFile(target + e.name), e.bytes);
    EXPECT_EQ(vmxtest::fileMode(target + e.name), 0700u);
  }
}

TEST_F(UnzipTest, BrokenArchivesNameTheStep) {
  std::string damaged =
      makeZip({{"ok", "first member", true}, {"adb", std::string(4096, 'x'), true}});
  // The second member's data, stored as is: change one byte of it.
  size_t at = damaged.find(std::string(64, 'x'));
  ASSERT_NE(at, std::string::npos);
  damaged[at + 10] = 'y';

  // End-of-central-directory record alone: a valid archive with no members.
  std::string empty(22, '\0');
  std::memcpy(empty.data(), "PK\x05\x06", 4);

  struct Case {
    const char* what;
    std::string bytes;
    int64_t code;
  };
  const Case cases[] = {
      {"no bytes", "", 2001},
      {"garbage", "this is not a zip archive, only some text that goes on", 2001},
      {"no members", empty, 2002},
      {"damaged member fails its CRC", damaged, 2005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gError = 0;
    EXPECT_EQ(unzipArchive(bytesOf(c.bytes), target), 1);
    EXPECT_EQ(gError, c.code);
  }
}

TEST_F(UnzipTest, MemberNamesOutsideTheFolderAreRefusedBeforeAnyWrite) {
  // Besides separators and "..": drive letters and streams (":"), names
  // Windows would take for a device or trim, control characters.
  for (const char* bad :
       {"../x", "sub/x", "/tmp/vmx_abs_member", "a\\b", "..", "x/../../y", "C:x", "adb.exe:stream",
        "NUL", "con.txt", "COM1", "adb.exe.", "adb.exe ", "line\nbreak"}) {
    SCOPED_TRACE(bad);
    gError = 0;
    const std::string zip =
        makeZip({{"first", "written first if names were not checked"}, {bad, "escaped"}});
    EXPECT_EQ(unzipArchive(bytesOf(zip), target), 1);
    EXPECT_EQ(gError, 2003);
    EXPECT_TRUE(vmxtest::listDir(target).empty());
    EXPECT_EQ(vmxtest::listDir(dir.path()), std::vector<std::string>{"ws"});
  }
  EXPECT_EQ(vmxtest::fileMode("/tmp/vmx_abs_member"), 0u);
}

// A member this reader cannot unpack (here a compression method it does not
// know) is found before any member is written.
TEST_F(UnzipTest, UnreadableMemberIsRefusedBeforeAnyWrite) {
  std::string zip = makeZip(
      {{"first", "written first if members were not checked", true}, {"adb", "tool bytes", true}});
  // The second member's method, in its local header and its directory entry.
  for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
    size_t at = zip.find(sig);
    at = zip.find(sig, at + 4);
    ASSERT_NE(at, std::string::npos);
    zip[at + (sig[2] == '\x03' ? 8 : 10)] = 99;
  }
  EXPECT_EQ(unzipArchive(bytesOf(zip), target), 1);
  EXPECT_EQ(gError, 2003);
  EXPECT_TRUE(vmxtest::listDir(target).empty());
}

TEST_F(UnzipTest, UnwritableTargetNamesTheStep) {
  ASSERT_EQ(mkdir((target + "adb").c_str(), 0700), 0);
  const std::string zip = makeZip({{"adb", "tool"}});
  EXPECT_EQ(unzipArchive(bytesOf(zip), target), 1);
  EXPECT_EQ(gError, 2004);
}

// The archive built into this test program is the real one made from
// Debian's adb: it unpacks, and the adb in it runs from the workspace.
TEST_F(UnzipTest, HostArchiveUnpacksARunnableAdb) {
  HostOS = "Linux x64";
  tmpDirPath = target;
  ASSERT_EQ(unzipBundle(), 0);
  const auto names = vmxtest::listDir(target);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "adb");
  EXPECT_NE(std::find(names.begin(), names.end(), "libusb-1.0.so.0"), names.end());
  for (const auto& n : names) EXPECT_EQ(vmxtest::fileMode(target + n), 0700u) << n;

  os::ProcessOutcome out = os::runAndCollect(target + "adb", {"version"}, target);
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_NE(out.output.find("Android Debug Bridge"), std::string::npos) << out.output;
}

// The workflow runs on a secondary thread, which macOS gives 512 KiB of
// stack: unpacking the real archive keeps to a small part of that.
TEST_F(UnzipTest, UnpackingNeedsLittleStack) {
#if defined(__SANITIZE_THREAD__)
  // Its per-thread state, hundreds of KiB of thread-local storage, lies on
  // the thread's stack: no 512 KiB thread starts, and nothing measured on a
  // larger one is the program's. The other builds measure.
  GTEST_SKIP() << "not measurable under ThreadSanitizer";
#endif
  HostOS = "Linux x64";
  tmpDirPath = target;
  int rc = -1;
  const size_t used = vmxtest::stackUsedBy([&] { rc = unzipBundle(); });
  ASSERT_EQ(rc, 0);
  EXPECT_LT(used, 32u * 1024);
}

TEST_F(UnzipTest, OtherHostsHaveNoArchiveAndNothingIsWritten) {
  tmpDirPath = target;
  for (const char* label : {"", "MacOS ARM", "MacOS x86", "Windows x64"}) {
    SCOPED_TRACE(label);
    HostOS = label;
    gError = 0;
    EXPECT_TRUE(toolBundleFor(label).empty());
    EXPECT_EQ(unzipBundle(), 1);
    EXPECT_EQ(gError, 2001);
    EXPECT_TRUE(vmxtest::listDir(target).empty());
  }
}

}  // namespace
}  // namespace vmx
