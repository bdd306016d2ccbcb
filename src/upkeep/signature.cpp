#include "upkeep/signature.h"

namespace vmx {
namespace {

// One INTEGER of 32 unsigned big-endian bytes: leading zero bytes dropped
// (one kept for zero), a zero byte put back where the top bit would read
// as a sign.
void appendInteger(std::string& out, const unsigned char* bytes) {
  size_t first = 0;
  while (first < 31 && bytes[first] == 0) ++first;
  const bool pad = bytes[first] & 0x80;
  out.push_back(0x02);
  out.push_back(static_cast<char>(32 - first + (pad ? 1 : 0)));
  if (pad) out.push_back(0);
  out.append(reinterpret_cast<const char*>(bytes + first), 32 - first);
}

}  // namespace

std::string derEcdsaSignature(const P256Signature& signature) {
  std::string body;
  appendInteger(body, signature.data());
  appendInteger(body, signature.data() + 32);
  // At most 70 bytes: the short form of the length serves.
  std::string out;
  out.push_back(0x30);
  out.push_back(static_cast<char>(body.size()));
  return out + body;
}

}  // namespace vmx
