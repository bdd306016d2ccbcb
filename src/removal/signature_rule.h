// Takes a package's signature text out of its "dumpsys package" reply.
#pragma once

#include <string>
#include <string_view>

namespace vmx {

enum class SignatureFailure { none, markerMissing, listMissing, lengthWrong };

struct SignatureReading {
  SignatureFailure failure = SignatureFailure::none;
  std::string signature;  // 7 or 8 bytes when failure is none

  bool ok() const { return failure == SignatureFailure::none; }
};

inline constexpr std::string_view kSignatureMarker = "signatures=PackageSignatures{";
inline constexpr std::string_view kSignatureListOpener = ", signatures:[";

// The marker's line is looked at within 255 bytes from the marker, from 30
// bytes past the marker's start; the signature is what lies between the list
// opener and the first "]" after it, compared later byte for byte.
SignatureReading readSignature(std::string_view dump);

}  // namespace vmx
