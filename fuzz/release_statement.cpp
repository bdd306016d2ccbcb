// The release statement beside an installer: a text is taken only when it
// is the one canonical form of its fields (so no two texts read alike), the
// signed part is exactly its first five lines, every field is in range, and
// nothing the fuzzer writes is ever accepted under a key whose private half
// nobody has.
#include "upkeep/release_statement.h"
#include "shared/host.h"
#include "support.h"
#include "upkeep/published_release.h"
#include "upkeep/self_updater.h"

namespace {

// A P-256 point made with openssl; its private key was thrown away.
constexpr vmx::P256PublicKey kKey = {
    0x04, 0xda, 0xb9, 0xab, 0x4e, 0xf8, 0xaf, 0x02, 0x76, 0x19, 0x66, 0x85, 0xe7,
    0x44, 0xcd, 0x4b, 0xc1, 0xf5, 0x4b, 0xdb, 0x2c, 0x58, 0x55, 0x12, 0x5f, 0xbe,
    0x13, 0xec, 0x79, 0xf0, 0xf0, 0xfc, 0xb5, 0xd5, 0x79, 0xef, 0xaa, 0x57, 0xb9,
    0xf9, 0xe7, 0xea, 0x74, 0xd6, 0x72, 0x24, 0xdc, 0xc1, 0x61, 0xc6, 0x5e, 0x66,
    0x6e, 0xa0, 0xf4, 0x0f, 0x0c, 0xa4, 0x1d, 0x06, 0xd9, 0x7b, 0x81, 0x89, 0xd1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::asText(data, size);
  const auto judged = vmx::judgeReleaseStatement(std::string(text), kKey, vmx::kHostLinux, 0);
  fuzz::require(judged.verdict != vmx::ReleaseVerdict::accepted && !judged.accepted,
                "a statement accepted without the key's private half", text);

  const auto s = vmx::readReleaseStatement(text);
  if (!s) return 0;
  fuzz::require(vmx::releaseStatementText(*s) == text, "a statement that is not its one form",
                text);
  fuzz::require(
      text.substr(0, s->signedText.size()) == s->signedText &&
          s->signedText == vmx::releaseStatementSignedText(s->host, s->release, s->size, s->sha256),
      "a signed part that is not the statement's first lines", text);
  fuzz::require(text.size() - s->signedText.size() == 11 + 128 + 1,
                "more than the signature line after the signed part", text);
  fuzz::require(s->size >= 1 && s->size <= vmx::kDownloadCap, "a size out of range", text);
  fuzz::require(std::to_string(s->release).size() <= vmx::kReleaseMaxDigits,
                "a release number out of range", text);
  fuzz::require(text.size() <= vmx::kStatementMaxBytes, "a statement past the bound", text);
  return 0;
}
