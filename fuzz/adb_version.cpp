// The server's version text: a signed hexadecimal number of 32 bits. Anything
// else is refused, never read as a wrong number.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "adb/client.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::asText(data, size));
  const auto v = adb::parseVersion(text);
  if (!v.ok()) {
    fuzz::require(!v.error.empty(), "a refused version without a reason", text);
    return 0;
  }
  // The C library reads the same number, but it also takes what the server
  // never writes (blanks, "0x"); the text must not hold any of that.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    fuzz::require(hex || (i == 0 && (c == '+' || c == '-') && text.size() > 1),
                  "a version with more than a sign and hex digits", text);
  }
  errno = 0;
  char* end = nullptr;
  const long long expected = std::strtoll(text.c_str(), &end, 16);
  fuzz::require(errno == 0 && end == text.c_str() + text.size(), "C library disagrees", text);
  fuzz::require(expected >= INT_MIN && expected <= INT_MAX && expected == *v.value,
                "a version read as another number", text);
  return 0;
}
