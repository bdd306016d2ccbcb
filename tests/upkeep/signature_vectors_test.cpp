// The host's signature check (OpenSSL here, CNG on Windows and under Wine)
// against the same known answers, made with openssl at test time
// (make_signature_vectors.sh, whose folder VMX_SIGNATURE_VECTORS names):
// each signature verifies with its key and with no other, and no change to
// the message, to r or s, or to the key leaves it verifying, but the one
// that ECDSA itself allows (s replaced by n - s).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "os/files.h"
#include "upkeep/md5.h"
#include "upkeep/signature.h"

namespace vmx {
namespace {

struct Vector {
  std::string message;
  std::string sha256;  // hex
  P256Signature signature{};
};

struct Vectors {
  P256PublicKey signer{}, other{};
  std::vector<Vector> signedBy;
};

std::string unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

template <size_t N>
std::array<unsigned char, N> bytes(const std::string& hex) {
  std::array<unsigned char, N> out{};
  const std::string raw = unhex(hex);
  EXPECT_EQ(raw.size(), N) << hex;
  std::copy_n(raw.begin(), std::min(N, raw.size()), out.begin());
  return out;
}

std::optional<Vectors> loadVectors() {
  const char* dir = std::getenv("VMX_SIGNATURE_VECTORS");
  if (!dir) return std::nullopt;
  std::string path = std::string(dir) + "/vectors.txt";
#ifdef _WIN32
  path = "Z:" + path;  // the Unix folder through Wine's drive
#endif
  os::File f = os::File::openRead(path);
  auto text = f.isOpen() ? f.readRest() : std::nullopt;
  if (!text) return std::nullopt;
  Vectors v;
  std::istringstream lines(*text);
  std::string kind, name, a, b, c;
  while (lines >> kind >> name) {
    if (kind == "key") {
      lines >> a;
      (name == "signer" ? v.signer : v.other) = bytes<65>(a);
    } else {
      lines >> a >> b >> c;
      v.signedBy.push_back({unhex(a), b, bytes<64>(c)});
    }
  }
  return v;
}

// n - s for P-256's group order n: the other s of the same signature.
P256Signature otherS(P256Signature sig) {
  static constexpr unsigned char kOrder[32] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00,
                                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84,
                                               0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};
  int borrow = 0;
  for (int i = 31; i >= 0; --i) {
    int d = kOrder[i] - sig[32 + i] - borrow;
    borrow = d < 0;
    sig[32 + i] = static_cast<unsigned char>(d + (borrow ? 256 : 0));
  }
  return sig;
}

P256Signature withHalf(P256Signature sig, int half, const unsigned char value[32]) {
  std::copy_n(value, 32, sig.begin() + 32 * half);
  return sig;
}

TEST(SignatureVectors, TheHostsLibraryGivesTheKnownAnswers) {
  auto v = loadVectors();
  ASSERT_TRUE(v) << "no vectors: run through ctest (make_signature_vectors.sh)";
  ASSERT_EQ(v->signedBy.size(), 32u);
  static constexpr unsigned char kOrder[32] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00,
                                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84,
                                               0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};
  static constexpr unsigned char kZero[32] = {};
  for (size_t i = 0; i < v->signedBy.size(); ++i) {
    const Vector& t = v->signedBy[i];
    SCOPED_TRACE("vector " + std::to_string(i));
    Sha256Digest digest;
    digest.update(t.message.data(), t.message.size());
    auto sha = digest.finish();
    ASSERT_TRUE(sha);
    EXPECT_EQ(hexDigits(sha->data(), sha->size()), t.sha256);

    EXPECT_TRUE(verifyP256Sha256(v->signer, t.message, t.signature));
    EXPECT_TRUE(verifyP256Sha256(v->signer, t.message, otherS(t.signature)));
    EXPECT_FALSE(verifyP256Sha256(v->other, t.message, t.signature));

    std::string changed = t.message;
    changed[i % changed.size()] ^= 0x01;
    EXPECT_FALSE(verifyP256Sha256(v->signer, changed, t.signature));
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message + "\n", t.signature));
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message.substr(1), t.signature));
    for (size_t bit : std::vector<size_t>{0, 59, 255, 256, 401, 511}) {
      P256Signature flipped = t.signature;
      flipped[bit / 8] ^= static_cast<unsigned char>(0x80 >> (bit % 8));
      EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, flipped)) << "bit " << bit;
    }
    // r or s out of their range 1 to n - 1.
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, withHalf(t.signature, 0, kZero)));
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, withHalf(t.signature, 1, kZero)));
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, withHalf(t.signature, 0, kOrder)));
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, withHalf(t.signature, 1, kOrder)));
    // r and s swapped.
    P256Signature swapped{};
    std::copy_n(t.signature.begin() + 32, 32, swapped.begin());
    std::copy_n(t.signature.begin(), 32, swapped.begin() + 32);
    EXPECT_FALSE(verifyP256Sha256(v->signer, t.message, swapped));

    // The key no point on the curve, or not in the uncompressed form.
    P256PublicKey offCurve = v->signer;
    offCurve[1 + i % 64] ^= 0x10;
    EXPECT_FALSE(verifyP256Sha256(offCurve, t.message, t.signature));
    P256PublicKey compressed = v->signer;
    compressed[0] = 0x03;
    EXPECT_FALSE(verifyP256Sha256(compressed, t.message, t.signature));
  }
}

}  // namespace
}  // namespace vmx
