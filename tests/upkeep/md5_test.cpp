// The digest engine of the host (OpenSSL or CNG) against RFC 1321's suite,
// fed whole and in uneven pieces.
#include "upkeep/md5.h"

#include <gtest/gtest.h>

namespace vmx {
namespace {

TEST(Md5Digest, Rfc1321SuiteWholeAndInPieces) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // A million bytes: many blocks, as an installer is.
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    Md5Digest whole;
    ASSERT_TRUE(whole.ok());
    whole.update(c.input.data(), c.input.size());
    EXPECT_EQ(whole.hex(), c.hex);

    Md5Digest pieces;
    size_t step = 1;
    for (size_t at = 0; at < c.input.size(); at += step, step = step * 3 % 1000 + 1) {
      pieces.update(c.input.data() + at, std::min(step, c.input.size() - at));
    }
    EXPECT_EQ(pieces.hex(), c.hex);
  }
}

TEST(Md5Digest, AFinishedDigestTakesNoMore) {
  Md5Digest d;
  d.update("abc", 3);
  EXPECT_EQ(d.hex(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_FALSE(d.ok());
  d.update("more", 4);
  EXPECT_EQ(d.hex(), "");
}

}  // namespace
}  // namespace vmx
