// The release statement published beside an installer (its address followed
// by ".sig"): which host the installer is for, its release number, its size
// and SHA-256, signed by the publisher's key. One text per statement:
//
//   vmx release statement 1
//   host: Windows x64
//   release: 1734390000
//   size: 3145745
//   sha256: <64 lower-case hexadecimal digits>
//   signature: <128 lower-case hexadecimal digits>
//
// Each line ends with LF alone, the fields come in exactly this order, and
// nothing follows the last line. The signature is ECDSA P-256 with SHA-256,
// written as r and s of 32 bytes each, over the text before "signature: "
// (the first five lines, their line ends included).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vmx {

using Sha256Bytes = std::array<unsigned char, 32>;
// r then s, each 32 bytes big-endian.
using P256Signature = std::array<unsigned char, 64>;

// A statement is a few hundred bytes; a longer text is not one.
inline constexpr size_t kStatementMaxBytes = 1024;
// A release number has at most this many decimal digits.
inline constexpr size_t kReleaseMaxDigits = 18;

struct ReleaseStatement {
  std::string host;  // one of the host labels
  uint64_t release = 0;
  uint64_t size = 0;  // 1 to kDownloadCap
  Sha256Bytes sha256{};
  P256Signature signature{};
  // The bytes the signature covers.
  std::string signedText;
};

// The statement in `text`, or nothing when the text is not exactly one
// statement of the form above.
std::optional<ReleaseStatement> readReleaseStatement(std::string_view text);

// The text the signature covers for these fields.
std::string releaseStatementSignedText(std::string_view host, uint64_t release, uint64_t size,
                                       const Sha256Bytes& sha256);

// The whole statement: the signed text and the signature line.
std::string releaseStatementText(const ReleaseStatement& statement);

}  // namespace vmx
