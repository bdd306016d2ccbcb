#include "upkeep/self_md5.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/self_path.h"
#include "shared/globals.h"
#include "support.h"
#include "upkeep/md5.h"

namespace vmx {
namespace {

using vmxtest::TempDir;

class SelfMd5Test : public ::testing::Test {
 protected:
  void SetUp() override { resetRunState(); }
  void TearDown() override { os::recordStartPath(""); }
  TempDir dir;
};

TEST_F(SelfMd5Test, DigestOfTheExecutableMatchesMd5sum) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"abc", "abc"},
      // Several read blocks and a tail that fills none.
      {"blocks", vmxtest::randomBytes(3 * 65536 + 1234, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string exe = dir / c.name;
    vmxtest::writeFile(exe, c.bytes, 0755);
    os::recordStartPath(exe.c_str());
    auto [first, rc1] = getSelfMD5();
    auto [second, rc2] = getSelfMD5();
    EXPECT_EQ(rc1, 0);
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(first, vmxtest::md5sumOf(exe));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_TRUE(isChecksumText(first));
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST_F(SelfMd5Test, KnownDigests) {
  const std::string exe = dir / "abc";
  vmxtest::writeFile(exe, "abc");
  os::recordStartPath(exe.c_str());
  EXPECT_EQ(getSelfMD5().first, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(SelfMd5Test, FailuresNameTheStep) {
  mkdir((dir / "adir").c_str(), 0755);
  struct Case {
    const char* what;
    std::string start;
    int64_t code;
  };
  const Case cases[] = {
      {"no start path", "", 8002},
      {"missing file", dir / "missing", 8003},
      {"a directory cannot be read", dir / "adir", 8004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gError = 0;
    os::recordStartPath(c.start.c_str());
    auto [text, rc] = getSelfMD5();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(gError, c.code);
  }
}

TEST(ChecksumTextTest, Form) {
  EXPECT_TRUE(isChecksumText("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_TRUE(isChecksumText("D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_FALSE(isChecksumText("d41d8cd98f00b204e9800998ecf8427"));
  EXPECT_FALSE(isChecksumText("d41d8cd98f00b204e9800998ecf8427e0"));
  EXPECT_FALSE(isChecksumText("g41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(isChecksumText("<html>404 Not Found</html>......"));
}

}  // namespace
}  // namespace vmx
