#include "removal/cross_check.h"

#include "removal/package_name.h"

namespace vmx {

Verdict crossCheck(std::string_view packageName, std::string_view signature,
                   std::string_view masterSign) {
  const bool same = !masterSign.empty() && signature == masterSign;
  if (packageName == kSupportApp && !same) return Verdict::supportMismatch;
  return same ? Verdict::remove : Verdict::keep;
}

}  // namespace vmx
