// The car's property values and user list as the identification reads them.
#include <fuzzer/FuzzedDataProvider.h>

#include "shared/text.h"
#include "support.h"
#include "ui/car_text.h"
#include "vehicle/vehicle_identity.h"

namespace {

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

size_t fieldStarts(std::string_view text, std::string_view word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (at == 0 || isSpace(text[at - 1])) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply = fuzz::asText(data, size);

  // "getprop persist.sys.vehicle.vin" and "getprop ro.build.product".
  const std::string value = vmx::trim(reply);
  fuzz::require(value.empty() || (!isSpace(value.front()) && !isSpace(value.back())),
                "a value kept white space at its ends", reply);
  fuzz::require(vmx::trim(value) == value, "trimming twice changed a value", reply);
  if (vmx::isAcceptableVIN(value)) {
    fuzz::require(value.rfind("LW", 0) == 0 || value.rfind("HLX", 0) == 0,
                  "a VIN accepted without its prefix", value);
    fuzz::requireDisplayable(vmx::displayableCarText(value), vmx::kCarTextLimit);
  }
  const auto unit = vmx::unitTypeOf(value);
  if (unit) {
    fuzz::require(value.rfind("HU_SS", 0) == 0, "a head unit named without HU_SS", value);
    fuzz::require((*unit == vmx::UnitType::restyle) == (value.rfind("HU_SS3", 0) == 0),
                  "classic and restyle mixed up", value);
  }

  // "pm list users": a rear screen only where a field begins with its user.
  fuzz::require(vmx::listsRearScreenUser(reply) == (fieldStarts(reply, "UserInfo{6174:") > 0),
                "the rear screen's user misread", reply);
  return 0;
}
