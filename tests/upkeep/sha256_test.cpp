// The SHA-256 engine of the host (OpenSSL or CNG) against FIPS 180's
// examples, fed whole and in uneven pieces.
#include <gtest/gtest.h>

#include "upkeep/md5.h"
#include "upkeep/signature.h"

namespace vmx {
namespace {

std::string hexOf(const std::optional<Sha256Bytes>& d) {
  return d ? hexDigits(d->data(), d->size()) : "(failed)";
}

TEST(Sha256Digest, Fips180ExamplesWholeAndInPieces) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // A million bytes: many blocks, as an installer is.
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    Sha256Digest whole;
    ASSERT_TRUE(whole.ok());
    whole.update(c.input.data(), c.input.size());
    EXPECT_EQ(hexOf(whole.finish()), c.hex);

    Sha256Digest pieces;
    size_t step = 1;
    for (size_t at = 0; at < c.input.size(); at += step, step = step * 3 % 1000 + 1) {
      pieces.update(c.input.data() + at, std::min(step, c.input.size() - at));
    }
    EXPECT_EQ(hexOf(pieces.finish()), c.hex);
  }
}

TEST(Sha256Digest, AFinishedDigestTakesNoMore) {
  Sha256Digest d;
  d.update("abc", 3);
  EXPECT_TRUE(d.finish());
  EXPECT_FALSE(d.ok());
  d.update("more", 4);
  EXPECT_FALSE(d.finish());
}

}  // namespace
}  // namespace vmx
