// A reader for zip archives held in memory: the central directory is read
// and every member located and bounds-checked before any member is
// unpacked; a member's bytes are inflated and checked against its recorded
// size and CRC-32 as they are handed over.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vmx {

struct ZipMember {
  std::string name;     // as recorded, raw bytes
  uint16_t method = 0;  // 0 stored, 8 deflated; others are not read
  bool encrypted = false;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t dataOffset = 0;  // where the member's bytes start in the archive
};

enum class ZipExtract {
  ok,
  unsupported,  // encrypted, or a method other than stored or deflated
  corrupt,      // the data does not inflate, or its size or CRC-32 differ
  stopped,      // the sink refused a piece
};

class ZipReader {
 public:
  // Nothing when the bytes are no archive this reader can trust: no end
  // record, a directory or member that lies outside the bytes, a member
  // whose local header disagrees with the directory, or zip64 sizes.
  static std::optional<ZipReader> open(std::span<const unsigned char> bytes);

  const std::vector<ZipMember>& members() const { return members_; }

  // Stored or deflated, and not encrypted.
  static bool canExtract(const ZipMember& member);

  // Hands the member's bytes to sink in pieces.
  using Sink = std::function<bool(std::string_view piece)>;
  ZipExtract extract(const ZipMember& member, const Sink& sink) const;

 private:
  explicit ZipReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::span<const unsigned char> bytes_;
  std::vector<ZipMember> members_;
};

}  // namespace vmx
