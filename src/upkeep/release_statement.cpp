#include "upkeep/release_statement.h"

#include <charconv>

#include "shared/host.h"
#include "upkeep/md5.h"
#include "upkeep/self_updater.h"

namespace vmx {
namespace {

constexpr std::string_view kHeader = "vmx release statement 1\n";

// Reads "name: value\n" at the front of `rest` and moves past it.
std::optional<std::string_view> field(std::string_view& rest, std::string_view name) {
  if (rest.size() < name.size() + 2 || rest.substr(0, name.size()) != name ||
      rest.substr(name.size(), 2) != ": ")
    return std::nullopt;
  rest.remove_prefix(name.size() + 2);
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return value;
}

// Decimal digits without a leading zero (but "0"), at most `maxDigits`.
std::optional<uint64_t> decimal(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Lower-case hexadecimal digits, two per byte, exactly filling `out`.
template <size_t N>
bool lowerHex(std::string_view text, std::array<unsigned char, N>& out) {
  if (text.size() != 2 * N) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < N; ++i) {
    const int hi = nibble(text[2 * i]);
    const int lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

bool isHostLabel(std::string_view text) {
  for (const char* label : {kHostMacArm, kHostMacIntel, kHostWindows, kHostLinux}) {
    if (text == label) return true;
  }
  return false;
}

}  // namespace

std::optional<ReleaseStatement> readReleaseStatement(std::string_view text) {
  if (text.size() > kStatementMaxBytes || text.substr(0, kHeader.size()) != kHeader)
    return std::nullopt;
  std::string_view rest = text.substr(kHeader.size());
  ReleaseStatement s;

  auto host = field(rest, "host");
  if (!host || !isHostLabel(*host)) return std::nullopt;
  s.host = *host;

  auto release = field(rest, "release");
  auto releaseNumber = release ? decimal(*release, kReleaseMaxDigits) : std::nullopt;
  if (!releaseNumber) return std::nullopt;
  s.release = *releaseNumber;

  // The cap has 9 digits; one more lets its neighbours be told apart.
  auto size = field(rest, "size");
  auto sizeNumber = size ? decimal(*size, 10) : std::nullopt;
  if (!sizeNumber || *sizeNumber == 0 || *sizeNumber > kDownloadCap) return std::nullopt;
  s.size = *sizeNumber;

  auto sha = field(rest, "sha256");
  if (!sha || !lowerHex(*sha, s.sha256)) return std::nullopt;

  s.signedText = std::string(text.substr(0, text.size() - rest.size()));

  auto signature = field(rest, "signature");
  if (!signature || !lowerHex(*signature, s.signature) || !rest.empty()) return std::nullopt;
  return s;
}

std::string releaseStatementSignedText(std::string_view host, uint64_t release, uint64_t size,
                                       const Sha256Bytes& sha256) {
  std::string text(kHeader);
  text += "host: " + std::string(host) + "\n";
  text += "release: " + std::to_string(release) + "\n";
  text += "size: " + std::to_string(size) + "\n";
  text += "sha256: " + hexDigits(sha256.data(), sha256.size()) + "\n";
  return text;
}

std::string releaseStatementText(const ReleaseStatement& s) {
  return releaseStatementSignedText(s.host, s.release, s.size, s.sha256) +
         "signature: " + hexDigits(s.signature.data(), s.signature.size()) + "\n";
}

}  // namespace vmx
