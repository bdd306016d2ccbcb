#include "removal/signature_rule.h"

namespace vmx {
namespace {
constexpr size_t kLineWindow = 255;
constexpr size_t kLineStart = 30;  // the marker and the byte after it
}  // namespace

SignatureReading readSignature(std::string_view dump) {
  const size_t marker = dump.find(kSignatureMarker);
  if (marker == std::string_view::npos) return {SignatureFailure::markerMissing, {}};

  const std::string_view window = dump.substr(marker, kLineWindow);
  const size_t lineEnd = window.find('\n');
  std::string_view sigString;
  if (lineEnd != std::string_view::npos && lineEnd >= kLineStart) {
    sigString = window.substr(kLineStart, lineEnd - kLineStart);
  }

  const size_t opener = sigString.find(kSignatureListOpener);
  if (opener == std::string_view::npos) return {SignatureFailure::listMissing, {}};

  const size_t begin = opener + kSignatureListOpener.size();
  const size_t close = sigString.find(']', begin);
  if (close == std::string_view::npos) return {SignatureFailure::lengthWrong, {}};
  const size_t length = close - begin;
  if (length != 7 && length != 8) return {SignatureFailure::lengthWrong, {}};
  return {SignatureFailure::none, std::string(sigString.substr(begin, length))};
}

}  // namespace vmx
