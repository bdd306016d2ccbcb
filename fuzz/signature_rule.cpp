// The signature rule over a package dump: a signature is only ever the 7 or 8
// bytes between the list opener and the first "]" on the marker's line, and
// each failure means what it says.
#include "removal/signature_rule.h"
#include "removal/cross_check.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view dump = fuzz::asText(data, size);
  const vmx::SignatureReading r = vmx::readSignature(dump);
  const size_t marker = dump.find(vmx::kSignatureMarker);
  fuzz::require(
      (r.failure == vmx::SignatureFailure::markerMissing) == (marker == std::string_view::npos),
      "marker missing said wrongly", dump);
  if (!r.ok()) {
    fuzz::require(r.signature.empty(), "a failure that carries a signature", dump);
    return 0;
  }
  fuzz::require(r.signature.size() == 7 || r.signature.size() == 8, "a signature of bad length",
                dump);
  fuzz::require(r.signature.find_first_of("]\n") == std::string::npos,
                "a signature across its bracket or line", r.signature);
  // It is read from the marker's own line, after the list opener.
  const std::string_view line = dump.substr(marker, dump.find('\n', marker) - marker);
  const std::string wanted = std::string(vmx::kSignatureListOpener) + r.signature + "]";
  const size_t at = line.find(wanted);
  fuzz::require(at != std::string_view::npos && line.size() < 255,
                "a signature not on the marker's line", dump);

  // Only the store's exact signature removes a package; the support app
  // signed otherwise stops the run instead of being kept or removed.
  const std::string master = "a1b2c3d4";
  const auto verdict = vmx::crossCheck("com.velmorix.liauto.helpwing", r.signature, master);
  fuzz::require((verdict == vmx::Verdict::remove) == (r.signature == master),
                "the support app judged against another signature", dump);
  fuzz::require(verdict != vmx::Verdict::keep, "the foreign support app kept", dump);
  fuzz::require((vmx::crossCheck("com.x", r.signature, master) == vmx::Verdict::remove) ==
                    (r.signature == master),
                "a package removed without the store's signature", dump);
  fuzz::require(vmx::crossCheck("com.x", r.signature, "") == vmx::Verdict::keep,
                "an empty master signature matched", dump);
  return 0;
}
