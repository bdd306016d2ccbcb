#include <CommonCrypto/CommonDigest.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "upkeep/signature.h"

// The few Core Foundation and Security functions and constants used here,
// as Apple documents them; the frameworks' own headers are not at hand
// where the program is built. The program links them through their stubs in
// cmake/macos.
extern "C" {
using Boolean = unsigned char;
using CFIndex = long;
using CFTypeRef = const void*;
using CFAllocatorRef = const struct __CFAllocator*;
using CFDataRef = const struct __CFData*;
using CFDictionaryRef = const struct __CFDictionary*;
using CFStringRef = const struct __CFString*;
using CFErrorRef = struct __CFError*;
using SecKeyRef = struct __SecKey*;
using SecKeyAlgorithm = CFStringRef;
struct CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks;

extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
CFDataRef CFDataCreate(CFAllocatorRef allocator, const unsigned char* bytes, CFIndex length);
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
void CFRelease(CFTypeRef cf);

extern const CFStringRef kSecAttrKeyType;
extern const CFStringRef kSecAttrKeyTypeECSECPrimeRandom;
extern const CFStringRef kSecAttrKeyClass;
extern const CFStringRef kSecAttrKeyClassPublic;
extern const SecKeyAlgorithm kSecKeyAlgorithmECDSASignatureMessageX962SHA256;
SecKeyRef SecKeyCreateWithData(CFDataRef keyData, CFDictionaryRef attributes, CFErrorRef* error);
Boolean SecKeyVerifySignature(SecKeyRef key, SecKeyAlgorithm algorithm, CFDataRef signedData,
                              CFDataRef signature, CFErrorRef* error);
}

namespace vmx {

struct Sha256Digest::Engine {
  CC_SHA256_CTX ctx;
};

Sha256Digest::Sha256Digest() : engine_(std::make_unique<Engine>()) {
  ok_ = CC_SHA256_Init(&engine_->ctx) == 1;
}

Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::update(const void* data, size_t len) {
  // The length is 32 bits wide here.
  const auto* p = static_cast<const unsigned char*>(data);
  while (ok_ && len > 0) {
    const CC_LONG chunk = static_cast<CC_LONG>(std::min<size_t>(len, 1u << 30));
    if (CC_SHA256_Update(&engine_->ctx, p, chunk) != 1) ok_ = false;
    p += chunk;
    len -= chunk;
  }
}

std::optional<Sha256Bytes> Sha256Digest::finish() {
  Sha256Bytes md{};
  const bool done = ok_ && CC_SHA256_Final(md.data(), &engine_->ctx) == 1;
  ok_ = false;  // a finished digest takes no more input
  if (!done) return std::nullopt;
  return md;
}

namespace {

// Each Core Foundation object is released with its owner.
struct CfRelease {
  void operator()(CFTypeRef cf) const {
    if (cf) CFRelease(cf);
  }
};
template <class T>
using Cf = std::unique_ptr<std::remove_pointer_t<T>, CfRelease>;

Cf<CFDataRef> data(const unsigned char* bytes, size_t len) {
  return Cf<CFDataRef>(CFDataCreate(nullptr, bytes, static_cast<CFIndex>(len)));
}

}  // namespace

bool verifyP256Sha256(const P256PublicKey& key, std::string_view message,
                      const P256Signature& signature) {
  // The public key as the system exports it: the uncompressed point.
  const void* names[] = {kSecAttrKeyType, kSecAttrKeyClass};
  const void* values[] = {kSecAttrKeyTypeECSECPrimeRandom, kSecAttrKeyClassPublic};
  Cf<CFDictionaryRef> attributes(CFDictionaryCreate(
      nullptr, names, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Cf<CFDataRef> point = data(key.data(), key.size());
  if (!attributes || !point) return false;
  Cf<SecKeyRef> publicKey(SecKeyCreateWithData(point.get(), attributes.get(), nullptr));
  const std::string der = derEcdsaSignature(signature);
  Cf<CFDataRef> signed_ =
      data(reinterpret_cast<const unsigned char*>(message.data()), message.size());
  Cf<CFDataRef> sig = data(reinterpret_cast<const unsigned char*>(der.data()), der.size());
  if (!publicKey || !signed_ || !sig) return false;
  return SecKeyVerifySignature(publicKey.get(), kSecKeyAlgorithmECDSASignatureMessageX962SHA256,
                               signed_.get(), sig.get(), nullptr) != 0;
}

}  // namespace vmx
