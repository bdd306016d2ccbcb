#include "upkeep/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace vmx {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxComment = 0xffff;
constexpr size_t kPiece = 64 * 1024;

uint16_t le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The end record whose comment runs exactly to the end of the bytes; a
// signature inside a comment does not count.
std::optional<size_t> findEndRecord(std::span<const unsigned char> b) {
  if (b.size() < kEndSize) return std::nullopt;
  size_t last = b.size() - kEndSize;
  size_t first = last > kMaxComment ? last - kMaxComment : 0;
  for (size_t at = last + 1; at-- > first;) {
    if (le32(&b[at]) == kEndSignature && at + kEndSize + le16(&b[at + 20]) == b.size()) return at;
  }
  return std::nullopt;
}

// Stops the inflater when the scope ends.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  bool ok() const { return ok_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

std::optional<ZipReader> ZipReader::open(std::span<const unsigned char> bytes) {
  auto end = findEndRecord(bytes);
  if (!end) return std::nullopt;
  const unsigned char* e = &bytes[*end];
  // One disk only, and no zip64 markers: the tools are far below 4 GiB.
  uint16_t disk = le16(e + 4), dirDisk = le16(e + 6);
  uint16_t onDisk = le16(e + 8), count = le16(e + 10);
  uint32_t dirSize = le32(e + 12), dirOffset = le32(e + 16);
  if (disk != 0 || dirDisk != 0 || onDisk != count || count == 0xffff || dirSize == 0xffffffff ||
      dirOffset == 0xffffffff)
    return std::nullopt;
  if (static_cast<uint64_t>(dirOffset) + dirSize > *end) return std::nullopt;

  ZipReader reader(bytes);
  size_t at = dirOffset;
  const size_t dirEnd = static_cast<size_t>(dirOffset) + dirSize;
  for (uint16_t i = 0; i < count; ++i) {
    if (at + kCentralSize > dirEnd) return std::nullopt;
    const unsigned char* c = &bytes[at];
    if (le32(c) != kCentralSignature) return std::nullopt;
    uint16_t flags = le16(c + 8);
    ZipMember m;
    m.method = le16(c + 10);
    m.encrypted = (flags & 1) != 0;
    m.crc = le32(c + 16);
    m.compressedSize = le32(c + 20);
    m.size = le32(c + 24);
    size_t nameLen = le16(c + 28), extraLen = le16(c + 30), commentLen = le16(c + 32);
    uint32_t localOffset = le32(c + 42);
    if (m.compressedSize == 0xffffffff || m.size == 0xffffffff || localOffset == 0xffffffff)
      return std::nullopt;
    if (at + kCentralSize + nameLen + extraLen + commentLen > dirEnd) return std::nullopt;
    m.name.assign(reinterpret_cast<const char*>(c + kCentralSize), nameLen);
    at += kCentralSize + nameLen + extraLen + commentLen;

    // The local header must lie before the directory and name the same
    // member; its data must end before the directory starts.
    if (static_cast<uint64_t>(localOffset) + kLocalSize > dirOffset) return std::nullopt;
    const unsigned char* l = &bytes[localOffset];
    if (le32(l) != kLocalSignature) return std::nullopt;
    size_t localName = le16(l + 26), localExtra = le16(l + 28);
    uint64_t data = static_cast<uint64_t>(localOffset) + kLocalSize + localName + localExtra;
    if (data > dirOffset || m.compressedSize > dirOffset - data) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(l + kLocalSize), localName) != m.name)
      return std::nullopt;
    m.dataOffset = data;
    reader.members_.push_back(std::move(m));
  }
  return reader;
}

bool ZipReader::canExtract(const ZipMember& m) {
  return !m.encrypted && (m.method == 0 || m.method == 8);
}

ZipExtract ZipReader::extract(const ZipMember& m, const Sink& sink) const {
  if (!canExtract(m)) return ZipExtract::unsupported;
  const unsigned char* data = bytes_.data() + m.dataOffset;
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t produced = 0;

  if (m.method == 0) {
    if (m.compressedSize != m.size) return ZipExtract::corrupt;
    for (uint64_t at = 0; at < m.size; at += kPiece) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, m.size - at));
      crc = crc32(crc, data + at, static_cast<uInt>(n));
      if (!sink(std::string_view(reinterpret_cast<const char*>(data + at), n)))
        return ZipExtract::stopped;
    }
    return crc == m.crc ? ZipExtract::ok : ZipExtract::corrupt;
  }

  Inflater inflater;
  if (!inflater.ok()) return ZipExtract::corrupt;
  z_stream* z = inflater.get();
  // zlib reads through a non-const pointer but never writes the input.
  z->next_in = const_cast<Bytef*>(data);
  z->avail_in = static_cast<uInt>(m.compressedSize);
  // On the heap: the workflow's thread has 512 KiB of stack on macOS.
  std::vector<unsigned char> out(kPiece);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z->next_out = out.data();
    z->avail_out = static_cast<uInt>(out.size());
    rc = inflate(z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return ZipExtract::corrupt;
    size_t n = out.size() - z->avail_out;
    // More than recorded is refused as it arrives, not after a disk is full.
    if (n > m.size - produced) return ZipExtract::corrupt;
    if (rc == Z_OK && n == 0 && z->avail_in == 0) return ZipExtract::corrupt;  // cut short
    produced += n;
    crc = crc32(crc, out.data(), static_cast<uInt>(n));
    if (n > 0 && !sink(std::string_view(reinterpret_cast<const char*>(out.data()), n)))
      return ZipExtract::stopped;
  }
  if (z->avail_in != 0 || produced != m.size || crc != m.crc) return ZipExtract::corrupt;
  return ZipExtract::ok;
}

}  // namespace vmx
