#include "removal/signature_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace vmx {
namespace {

// A dump shaped like the car's: lines before and after the signatures line.
std::string dumpWith(const std::string& signaturesLine, const std::string& eol = "\n") {
  return "Packages:" + eol + "  Package [com.velmorix.marketry] (4b1e2a0):" + eol +
         "    versionCode=120 minSdk=26 targetSdk=30" + eol + signaturesLine + eol +
         "    installPermissionsFixed=true" + eol + "    User 0: ceDataInode=0 installed=true" +
         eol;
}

std::string line(const std::string& sig) {
  return "    signatures=PackageSignatures{7b1c2d3 version:2, signatures:[" + sig +
         "], past signatures:[]}";
}

struct Case {
  const char* title;
  std::string dump;
  SignatureFailure failure;
  std::string signature;
};

TEST(SignatureRule, Table) {
  const std::string marker = "signatures=PackageSignatures{";
  // Marker line whose line feed is the last byte of the 255-byte window, and one past it.
  std::string head = marker + "7b1c2d3 version:2, signatures:[5d6e7f80], past signatures:[]}";
  std::string atEdge = head + std::string(254 - head.size(), ' ') + "\n";
  std::string pastEdge = head + std::string(255 - head.size(), ' ') + "\n";

  const Case cases[] = {
      {"one signature of eight bytes", dumpWith(line("5d6e7f80")), SignatureFailure::none,
       "5d6e7f80"},
      {"seven bytes", dumpWith(line("5d6e7f8")), SignatureFailure::none, "5d6e7f8"},
      {"six bytes", dumpWith(line("5d6e7f")), SignatureFailure::lengthWrong, ""},
      {"nine bytes", dumpWith(line("5d6e7f801")), SignatureFailure::lengthWrong, ""},
      {"empty list", dumpWith(line("")), SignatureFailure::lengthWrong, ""},
      {"two signatures", dumpWith(line("a1b2c3d4, e5f6a7b8")), SignatureFailure::lengthWrong, ""},
      {"no closing bracket",
       dumpWith("    signatures=PackageSignatures{7b1c2d3 version:2, signatures:[5d6e7f80"),
       SignatureFailure::lengthWrong, ""},
      {"marker missing", "Unable to find package: com.velmorix.marketry\n",
       SignatureFailure::markerMissing, ""},
      {"empty dump", "", SignatureFailure::markerMissing, ""},
      {"marker without opener",
       dumpWith("    signatures=PackageSignatures{7b1c2d3 version:2, sigs:[5d6e7f80]}"),
       SignatureFailure::listMissing, ""},
      {"opener only on a later line",
       dumpWith("    signatures=PackageSignatures{7b1c2d3 version:2}\n, signatures:[5d6e7f80]"),
       SignatureFailure::listMissing, ""},
      {"dump ends right after the marker", "Packages:\n    " + marker,
       SignatureFailure::listMissing, ""},
      {"dump ends on the marker line without line feed", "Packages:\n" + line("5d6e7f80"),
       SignatureFailure::listMissing, ""},
      {"line feed at the window's last byte", "x\n" + atEdge + "more\n", SignatureFailure::none,
       "5d6e7f80"},
      {"line feed one byte past the window", "x\n" + pastEdge + "more\n",
       SignatureFailure::listMissing, ""},
      {"line feed before offset 30", marker + "\n, signatures:[5d6e7f80]\n",
       SignatureFailure::listMissing, ""},
      // With CRLF the CR ends up in the line text but not between the brackets.
      {"CRLF line ends", dumpWith(line("5d6e7f80"), "\r\n"), SignatureFailure::none, "5d6e7f80"},
      {"CRLF with the bracket missing",
       dumpWith("    signatures=PackageSignatures{7b1c2d3 version:2, signatures:[5d6e7f80", "\r\n"),
       SignatureFailure::lengthWrong, ""},
      {"signature ending in CR before the bracket", dumpWith(line("5d6e7f8\r")),
       SignatureFailure::none, "5d6e7f8\r"},
      {"only the first marker counts", dumpWith(line("5d6e7f")) + dumpWith(line("5d6e7f80")),
       SignatureFailure::lengthWrong, ""},
      {"case kept", dumpWith(line("5D6E7F80")), SignatureFailure::none, "5D6E7F80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SignatureReading r = readSignature(c.dump);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.signature, c.signature);
    EXPECT_EQ(r.ok(), c.failure == SignatureFailure::none);
  }
}

}  // namespace
}  // namespace vmx
