// The reader of release statements: exactly one text per statement, every
// field in its place, form and range; anything else is no statement.
#include "upkeep/release_statement.h"

#include <gtest/gtest.h>

#include <string>

namespace vmx {
namespace {

const std::string kSha(64, 'a');
const std::string kSig = std::string(64, '1') + std::string(64, 'f');

struct Fields {
  std::string header = "vmx release statement 1";
  std::string host = "host: Windows x64";
  std::string release = "release: 1734390000";
  std::string size = "size: 3145745";
  std::string sha = "sha256: " + kSha;
  std::string signature = "signature: " + kSig;
  std::string end = "\n";  // after every line

  std::string text() const {
    std::string out;
    for (const std::string* line : {&header, &host, &release, &size, &sha, &signature})
      out += *line + end;
    return out;
  }
};

TEST(ReleaseStatement, ReadsTheOneFormAndGivesItsFieldsAndSignedText) {
  const std::string text = Fields().text();
  auto s = readReleaseStatement(text);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->host, "Windows x64");
  EXPECT_EQ(s->release, 1734390000u);
  EXPECT_EQ(s->size, 3145745u);
  for (unsigned char b : s->sha256) EXPECT_EQ(b, 0xaa);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(s->signature[i], i < 32 ? 0x11 : 0xff);
  // The signature covers everything before its own line.
  EXPECT_EQ(s->signedText, text.substr(0, text.find("signature: ")));
  EXPECT_EQ(s->signedText, releaseStatementSignedText(s->host, s->release, s->size, s->sha256));
  EXPECT_EQ(releaseStatementText(*s), text);
}

TEST(ReleaseStatement, EveryHostLabelAndTheEdgesOfTheRanges) {
  for (const char* host : {"MacOS ARM", "MacOS x86", "Windows x64", "Linux x64"}) {
    Fields f;
    f.host = std::string("host: ") + host;
    auto s = readReleaseStatement(f.text());
    ASSERT_TRUE(s) << host;
    EXPECT_EQ(s->host, host);
  }
  struct Case {
    std::string release, size;
    uint64_t releaseValue, sizeValue;
  };
  for (const Case& c : {Case{"0", "1", 0, 1},
                        Case{"999999999999999999", "268435456", 999999999999999999u, 268435456u}}) {
    Fields f;
    f.release = "release: " + c.release;
    f.size = "size: " + c.size;
    auto s = readReleaseStatement(f.text());
    ASSERT_TRUE(s) << c.release << " " << c.size;
    EXPECT_EQ(s->release, c.releaseValue);
    EXPECT_EQ(s->size, c.sizeValue);
  }
}

TEST(ReleaseStatement, AnythingElseIsNoStatement) {
  struct Case {
    const char* what;
    std::string text;
  };
  auto with = [](auto change) {
    Fields f;
    change(f);
    return f.text();
  };
  const std::string good = Fields().text();
  const Case cases[] = {
      // Each field missing.
      {"no header", with([](Fields& f) { f.header.clear(); })},
      {"no host", good.substr(0, good.find("host:")) + good.substr(good.find("release:"))},
      {"no release", good.substr(0, good.find("release:")) + good.substr(good.find("size:"))},
      {"no size", good.substr(0, good.find("size:")) + good.substr(good.find("sha256:"))},
      {"no sha256", good.substr(0, good.find("sha256:")) + good.substr(good.find("signature:"))},
      {"no signature", good.substr(0, good.find("signature:"))},
      {"empty", ""},
      // Each field twice.
      {"header twice", with([](Fields& f) { f.header += "\n" + f.header; })},
      {"host twice", with([](Fields& f) { f.host += "\n" + f.host; })},
      {"release twice", with([](Fields& f) { f.release += "\n" + f.release; })},
      {"size twice", with([](Fields& f) { f.size += "\n" + f.size; })},
      {"sha256 twice", with([](Fields& f) { f.sha += "\n" + f.sha; })},
      {"signature twice", good + "signature: " + kSig + "\n"},
      // Out of order.
      {"release before host", with([](Fields& f) { std::swap(f.host, f.release); })},
      {"signature first", with([](Fields& f) { std::swap(f.host, f.signature); })},
      // Out of range.
      {"release of 19 digits", with([](Fields& f) { f.release = "release: 1000000000000000000"; })},
      {"release past 64 bits",
       with([](Fields& f) { f.release = "release: 99999999999999999999"; })},
      {"release with a leading zero", with([](Fields& f) { f.release = "release: 01"; })},
      {"negative release", with([](Fields& f) { f.release = "release: -1"; })},
      {"release with a plus", with([](Fields& f) { f.release = "release: +1"; })},
      {"empty release", with([](Fields& f) { f.release = "release: "; })},
      {"size 0", with([](Fields& f) { f.size = "size: 0"; })},
      {"size past the download cap", with([](Fields& f) { f.size = "size: 268435457"; })},
      {"size with a leading zero", with([](Fields& f) { f.size = "size: 01"; })},
      {"size in hexadecimal", with([](Fields& f) { f.size = "size: 0x10"; })},
      {"unknown host", with([](Fields& f) { f.host = "host: Linux"; })},
      {"host in other case", with([](Fields& f) { f.host = "host: windows x64"; })},
      {"host with a blank after", with([](Fields& f) { f.host = "host: Windows x64 "; })},
      {"another format version", with([](Fields& f) { f.header = "vmx release statement 2"; })},
      // Bad encodings.
      {"CR LF line ends", with([](Fields& f) { f.end = "\r\n"; })},
      {"no line end at the end", good.substr(0, good.size() - 1)},
      {"a line after the signature", good + "\n"},
      {"text after the signature", good + "x"},
      {"byte order mark", "\xEF\xBB\xBF" + good},
      {"NUL in a value", with([](Fields& f) { f.host = std::string("host: Windows x64\0", 18); })},
      {"tab after the colon", with([](Fields& f) { f.size = "size:\t3145745"; })},
      {"two blanks after the colon", with([](Fields& f) { f.size = "size:  3145745"; })},
      {"blank before the colon", with([](Fields& f) { f.size = "size : 3145745"; })},
      {"name in capitals", with([](Fields& f) { f.size = "SIZE: 3145745"; })},
      {"sha256 in capitals", with([](Fields& f) { f.sha = "sha256: " + std::string(64, 'A'); })},
      {"sha256 a digit short", with([](Fields& f) { f.sha = "sha256: " + kSha.substr(1); })},
      {"sha256 a digit long", with([](Fields& f) { f.sha = "sha256: " + kSha + "a"; })},
      {"sha256 not hexadecimal", with([](Fields& f) { f.sha = "sha256: g" + kSha.substr(1); })},
      {"signature in capitals",
       with([](Fields& f) { f.signature = "signature: " + std::string(128, 'F'); })},
      {"signature a digit short",
       with([](Fields& f) { f.signature = "signature: " + kSig.substr(1); })},
      {"signature a digit long", with([](Fields& f) { f.signature = "signature: " + kSig + "0"; })},
      {"signature in base64",
       with([](Fields& f) { f.signature = "signature: " + std::string(88, 'Q'); })},
      {"signature as DER", with([](Fields& f) { f.signature = "signature: 3044" + kSig; })},
      {"over the size bound", good + std::string(kStatementMaxBytes, '\n')},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(readReleaseStatement(c.text)) << c.what;
  }
}

}  // namespace
}  // namespace vmx
