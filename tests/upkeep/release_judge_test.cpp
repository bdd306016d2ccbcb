// The verdict on a release statement for a build with a key, with keys and
// signatures made by OpenSSL at test time; and the DER form of a signature
// that OpenSSL and the macOS system are given, against OpenSSL's own.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include <random>

#include "test_signer.h"
#include "upkeep/published_release.h"
#include "upkeep/signature.h"

namespace vmx {
namespace {

using vmxtest::TestKey;

constexpr uint64_t kRunning = 1000;
const std::string kInstaller = "the new build, as served";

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

// The statement with one line replaced after signing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(ReleaseJudgement, OnlyASignedStatementForThisHostAndANewerReleaseIsAccepted) {
  const TestKey key = TestKey::generate();
  const TestKey other = TestKey::generate();
  const std::string good = vmxtest::statementFor(key, "Linux x64", kRunning + 1, kInstaller);
  // A statement whose signature is over other bytes: another statement's.
  const std::string otherSigned = vmxtest::statementFor(key, "Linux x64", kRunning + 2, kInstaller);
  const std::string foreignSignature = good.substr(0, good.find("signature: ")) +
                                       otherSigned.substr(otherSigned.find("signature: "));
  struct Case {
    const char* what;
    std::optional<std::string> text;
    ReleaseVerdict verdict;
  };
  const Case cases[] = {
      {"signed for this host, newer", good, ReleaseVerdict::accepted},
      {"much newer", vmxtest::statementFor(key, "Linux x64", 999999999999999999u, kInstaller),
       ReleaseVerdict::accepted},
      {"nothing published", std::nullopt, ReleaseVerdict::missing},
      {"not a statement", std::string("<html>404</html>"), ReleaseVerdict::badSignature},
      {"signed by another key", vmxtest::statementFor(other, "Linux x64", kRunning + 1, kInstaller),
       ReleaseVerdict::badSignature},
      {"signature over other bytes", foreignSignature, ReleaseVerdict::badSignature},
      {"release raised after signing", replaced(good, "release: 1001\n", "release: 9001\n"),
       ReleaseVerdict::badSignature},
      {"host changed after signing", replaced(good, "host: Linux x64\n", "host: Windows x64\n"),
       ReleaseVerdict::badSignature},
      {"signature's last byte changed",
       good.substr(0, good.size() - 3) + (good[good.size() - 3] == '0' ? "1" : "0") +
           good.substr(good.size() - 2),
       ReleaseVerdict::badSignature},
      {"signed for another host",
       vmxtest::statementFor(key, "Windows x64", kRunning + 1, kInstaller),
       ReleaseVerdict::otherHost},
      {"signed for another host by another key",
       vmxtest::statementFor(other, "Windows x64", kRunning + 1, kInstaller),
       ReleaseVerdict::badSignature},
      {"signed, equal release", vmxtest::statementFor(key, "Linux x64", kRunning, kInstaller),
       ReleaseVerdict::notNewer},
      {"signed, older release", vmxtest::statementFor(key, "Linux x64", kRunning - 1, kInstaller),
       ReleaseVerdict::notNewer},
      {"signed, release 0", vmxtest::statementFor(key, "Linux x64", 0, kInstaller),
       ReleaseVerdict::notNewer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReleaseCheck check = judgeReleaseStatement(c.text, key.point(), "Linux x64", kRunning);
    EXPECT_STREQ(name(check.verdict), name(c.verdict));
    EXPECT_EQ(check.accepted.has_value(), c.verdict == ReleaseVerdict::accepted);
    EXPECT_EQ(releaseRefusal(check.verdict).empty(), c.verdict == ReleaseVerdict::accepted);
  }

  ReleaseCheck check = judgeReleaseStatement(good, key.point(), "Linux x64", kRunning);
  ASSERT_TRUE(check.accepted);
  EXPECT_EQ(check.accepted->release(), kRunning + 1);
  EXPECT_EQ(check.accepted->size(), kInstaller.size());
  EXPECT_EQ(check.accepted->sha256(), vmxtest::sha256Of(kInstaller));
}

TEST(ReleaseJudgement, ARefusalFitsTheInformationPaneOnOneLine) {
  // The pane is 45 columns wide; a name and its value share a line while
  // together they leave four columns free.
  const size_t nameLength = std::u32string(U"Версия скрипта").size();
  for (ReleaseVerdict v : {ReleaseVerdict::missing, ReleaseVerdict::badSignature,
                           ReleaseVerdict::otherHost, ReleaseVerdict::notNewer}) {
    const std::string_view text = releaseRefusal(v);
    size_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    EXPECT_GT(chars, 0u) << name(v);
    EXPECT_LT(nameLength + chars, 45u - 4u) << text;
  }
}

TEST(P256Verifier, AKeyThatIsNoPointOnTheCurveVerifiesNothing) {
  const TestKey key = TestKey::generate();
  const std::string message = "vmx release statement 1\n";
  const P256Signature sig = key.sign(message);
  ASSERT_TRUE(verifyP256Sha256(key.point(), message, sig));
  P256PublicKey offCurve = key.point();
  offCurve[64] ^= 1;
  EXPECT_FALSE(verifyP256Sha256(offCurve, message, sig));
  P256PublicKey compressedMark = key.point();
  compressedMark[0] = 0x02;
  EXPECT_FALSE(verifyP256Sha256(compressedMark, message, sig));
  EXPECT_FALSE(verifyP256Sha256(P256PublicKey{}, message, sig));
}

TEST(DerSignature, IsWhatOpenSslWrites) {
  std::mt19937 random(7);
  std::vector<P256Signature> table;
  P256Signature s{};
  table.push_back(s);  // r = s = 0
  s.fill(0xff);
  table.push_back(s);
  for (int i = 0; i < 200; ++i) {
    for (auto& b : s) b = static_cast<unsigned char>(random());
    // Now and then leading zero bytes in r or s, or a top bit cleared.
    for (int k = 0; k < i % 5; ++k) s[(i % 2) * 32 + k] = 0;
    if (i % 3 == 0) s[32] &= 0x7f;
    table.push_back(s);
  }
  for (const auto& rs : table) {
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(rs.data(), 32, nullptr), BN_bin2bn(rs.data() + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int len = i2d_ECDSA_SIG(sig, &der);
    ASSERT_GT(len, 0);
    EXPECT_EQ(derEcdsaSignature(rs), std::string(reinterpret_cast<char*>(der), len));
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
  }
}

}  // namespace
}  // namespace vmx
