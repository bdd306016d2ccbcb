// The zip reader over archives written here byte by byte, so that every
// field a hostile archive could bend can be bent; runs on every host.
#include "upkeep/zip_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace vmx {
namespace {

// Builds zip archives in memory and checks what the reader makes of them, first whole and then
// with chosen bytes changed. Members go through write, which returns the archive together with the
// offset of each header, and the tests use those offsets to overwrite a field before opening. A
// fault in the layout has to show when the archive is opened, while a fault in a member's data or
// method shows only when unpack extracts it.
struct Member {
  std::string name;
  std::string data;
  uint16_t method = 8;
  uint16_t flags = 0;
};

// Low byte first, as zip stores its numbers whatever the host's byte order: 0x0102 becomes 02 01.
void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Overwrites four bytes in place, so every offset in a Layout stays valid. The field must already
// lie inside the string, since nothing here extends it.
void set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The negative window size makes zlib leave out its own header and checksum, which is the bare
// stream a zip member holds. The buffer has deflateBound's worst-case size, so a single call with
// Z_FINISH must complete the stream.
std::string rawDeflate(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Where the fields of one written member lie, for tampering.
struct Layout {
  size_t local = 0;    // local header
  size_t central = 0;  // central directory entry
};

struct Archive {
  std::string bytes;
  std::vector<Layout> at;
  size_t end = 0;  // end record
};

// Only method 8 is compressed. Any other method number gets the plain data as its payload, which
// lets a test record a method such as 12 without an encoder for it.
Archive write(const std::vector<Member>& members, const std::string& comment = "") {
  Archive a;
  std::string central;
  for (const auto& m : members) {
    std::string payload = m.method == 8 ? rawDeflate(m.data) : m.data;
    // The CRC covers the data before compression, so it can be compared with what extraction
    // yields.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    Layout l;
    l.local = a.bytes.size();
    l.central = central.size();
    // Both headers share most fields in the same order, so one pass fills each. The extra version
    // field shifts the central ones by two: the CRC is at offset 14 locally and 16 centrally.
    for (std::string* s : {&a.bytes, &central}) {
      bool isCentral = s == &central;
      put32(*s, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) put16(*s, 20);
      put16(*s, 20);
      put16(*s, m.flags);
      put16(*s, m.method);
      put32(*s, 0);  // time and date
      put32(*s, crc);
      put32(*s, static_cast<uint32_t>(payload.size()));
      put32(*s, static_cast<uint32_t>(m.data.size()));
      put16(*s, static_cast<uint16_t>(m.name.size()));
      put16(*s, 0);  // extra
      if (isCentral) {
        put16(*s, 0);  // comment
        put16(*s, 0);  // disk
        put16(*s, 0);  // internal attributes
        put32(*s, 0);  // external attributes
        put32(*s, static_cast<uint32_t>(l.local));
      }
      *s += m.name;
    }
    a.bytes += payload;
    a.at.push_back(l);
  }
  size_t dirOffset = a.bytes.size();
  // Entries were measured from the start of the directory, whose place is known only after the
  // last payload. From here on they are offsets into the whole archive.
  for (auto& l : a.at) l.central += dirOffset;
  a.bytes += central;
  a.end = a.bytes.size();
  put32(a.bytes, 0x06054b50);
  // Two 16-bit disk numbers in one write, both zero for an archive in one piece.
  put32(a.bytes, 0);
  put16(a.bytes, static_cast<uint16_t>(members.size()));
  put16(a.bytes, static_cast<uint16_t>(members.size()));
  put32(a.bytes, static_cast<uint32_t>(central.size()));
  put32(a.bytes, static_cast<uint32_t>(dirOffset));
  put16(a.bytes, static_cast<uint16_t>(comment.size()));
  a.bytes += comment;
  return a;
}

// A view without a copy: the string must outlive the span and must not be resized while it is in
// use.
std::span<const unsigned char> bytesOf(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Gives the same bytes on every run, and bytes that deflate can hardly shrink. The arithmetic
// wraps at 32 bits by design, and bits 16 to 23 are taken because the lowest bits of such a
// generator repeat quickly.
std::string patternBytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

struct Unpacked {
  ZipExtract rc;
  std::string data;
};

// Keeps whatever reached the sink even when extraction fails, so a test can also check how much
// was handed over before the fault.
Unpacked unpack(const ZipReader& zip, size_t index) {
  Unpacked u;
  u.rc = zip.extract(zip.members().at(index), [&](std::string_view piece) {
    u.data.append(piece);
    return true;
  });
  return u;
}

TEST(ZipReader, ReadsStoredDeflatedAndEmptyMembers) {
  const std::vector<Member> members = {
      {"adb.exe", patternBytes(300 * 1024)},  // several output pieces
      {"AdbWinApi.dll", std::string(200 * 1024, 'a')},
      {"stored", "as is", 0},
      {"empty", "", 8},
      {"Пётр", "a name in UTF-8", 0},
  };
  // A comment that holds an end-record signature must not mislead the search.
  const Archive a = write(members, std::string("PK\x05\x06 not the end", 17));
  auto zip = ZipReader::open(bytesOf(a.bytes));
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->members().size(), members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(members[i].name);
    EXPECT_EQ(zip->members()[i].name, members[i].name);
    Unpacked u = unpack(*zip, i);
    EXPECT_EQ(u.rc, ZipExtract::ok);
    EXPECT_EQ(u.data, members[i].data);
  }
}

TEST(ZipReader, ArchivesThatLieAboutTheirLayoutDoNotOpen) {
  const Archive good = write({{"a", "first"}, {"b", patternBytes(5000)}});
  struct Case {
    const char* what;
    std::function<void(std::string&)> bend;
  };
  // Offsets follow the fixed zip layout: in a central entry 20 is the compressed size, 24 the full
  // size and 42 the local header's place. A local header is 30 bytes long, so its name starts at
  // 30. In the end record 4 is the disk number, 8 and 10 are the member counts, and 16 is the
  // directory's place.
  const Case cases[] = {
      {"cut before the end record", [&](std::string& s) { s.resize(good.end + 10); }},
      {"cut inside the data", [&](std::string& s) { s.erase(good.at[1].local + 40, 100); }},
      {"member data runs into the directory",
       [&](std::string& s) { set32(s, good.at[1].central + 20, 6000); }},
      {"local header past the directory",
       [&](std::string& s) { set32(s, good.at[0].central + 42, 0x00ffffff); }},
      {"local header names another member",
       [&](std::string& s) { s[good.at[1].local + 30] = 'x'; }},
      {"directory past the end record", [&](std::string& s) { set32(s, good.end + 16, 0x10000); }},
      {"zip64 sizes", [&](std::string& s) { set32(s, good.at[0].central + 24, 0xffffffff); }},
      {"more members counted than written",
       [&](std::string& s) { s[good.end + 8] = 3, s[good.end + 10] = 3; }},
      {"second disk", [&](std::string& s) { s[good.end + 4] = 1; }},
  };
  // The untouched archive must open, or the refusals below would prove nothing about the changes.
  ASSERT_TRUE(ZipReader::open(bytesOf(good.bytes)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bent = good.bytes;
    c.bend(bent);
    EXPECT_FALSE(ZipReader::open(bytesOf(bent)));
  }
}

TEST(ZipReader, MemberDataIsCheckedAsItIsHandedOver) {
  const std::string data = patternBytes(100 * 1024);
  struct Case {
    const char* what;
    Member member;
    std::function<void(Archive&)> bend;
    ZipExtract rc;
    size_t maxHandedOver;  // what may reach the sink before the fault shows
  };
  // Changes the directory's CRC and leaves the local header's copy correct, so the archive still
  // opens and the mismatch shows only in extraction.
  auto crcOff = [](Archive& a) { set32(a.bytes, a.at[0].central + 16, 0x12345678); };
  const Case cases[] = {
      {"deflated, wrong CRC", {"m", data}, crcOff, ZipExtract::corrupt, data.size()},
      {"stored, wrong CRC", {"m", data, 0}, crcOff, ZipExtract::corrupt, data.size()},
      // A member that inflates past its recorded size stops at that size.
      {"deflated, more than recorded",
       {"m", data},
       [](Archive& a) { set32(a.bytes, a.at[0].central + 24, 1000); },
       ZipExtract::corrupt,
       1000},
      {"deflated, less than recorded",
       {"m", data},
       [&](Archive& a) { set32(a.bytes, a.at[0].central + 24, data.size() + 1); },
       ZipExtract::corrupt,
       data.size()},
      {"deflated stream damaged",
       {"m", data},
       [](Archive& a) {
         // The payload starts at 31, after the 30-byte header and the one-letter name, so this
         // damages 16 bytes from its tenth byte on. The lengths stay as recorded.
         for (int i = 0; i < 16; ++i) a.bytes[a.at[0].local + 40 + i] ^= 0x5a;
       },
       ZipExtract::corrupt,
       data.size()},
      {"encrypted", {"m", data, 8, 1}, nullptr, ZipExtract::unsupported, 0},
      {"unknown method", {"m", data, 12}, nullptr, ZipExtract::unsupported, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Archive a = write({c.member});
    if (c.bend) c.bend(a);
    auto zip = ZipReader::open(bytesOf(a.bytes));
    ASSERT_TRUE(zip);
    Unpacked u = unpack(*zip, 0);
    EXPECT_EQ(u.rc, c.rc);
    // An upper bound only, since a damaged stream may fail at any point before it.
    EXPECT_LE(u.data.size(), c.maxHandedOver);
  }
}

TEST(ZipReader, ASinkThatRefusesStopsTheMember) {
  const Archive a = write({{"m", patternBytes(200 * 1024)}});
  auto zip = ZipReader::open(bytesOf(a.bytes));
  ASSERT_TRUE(zip);
  int pieces = 0;
  // Accepts the first piece and refuses the second. A count of exactly 2 afterwards shows that no
  // piece follows a refusal.
  EXPECT_EQ(zip->extract(zip->members()[0], [&](std::string_view) { return ++pieces < 2; }),
            ZipExtract::stopped);
  EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace vmx
