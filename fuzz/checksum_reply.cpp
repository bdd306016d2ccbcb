// The body of the published checksum file: a checksum is taken only when the
// body is 32 hexadecimal digits with nothing but white space around them,
// and it is those digits, in lower case.
#include <cctype>

#include "support.h"
#include "upkeep/md5.h"
#include "upkeep/remote_md5.h"

namespace {
bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body = fuzz::asText(data, size);
  const auto sum = vmx::publishedChecksum(body);
  if (!sum) return 0;
  fuzz::require(sum->size() == 32 && vmx::isChecksumText(*sum), "a checksum of bad shape", body);
  size_t at = std::string_view::npos;
  for (size_t i = 0; i + 32 <= body.size() && at == std::string_view::npos; ++i) {
    bool same = true;
    for (size_t j = 0; j < 32 && same; ++j) {
      same = std::tolower(static_cast<unsigned char>(body[i + j])) == (*sum)[j];
    }
    if (same) at = i;
  }
  fuzz::require(at != std::string_view::npos, "a checksum that is not in the body", body);
  for (size_t i = 0; i < body.size(); ++i) {
    if (i >= at && i < at + 32) continue;
    fuzz::require(isSpace(body[i]), "a body with more than the checksum taken", body);
  }
  return 0;
}
