#include "ui/level_colors.h"

#include "ui/records.h"

namespace vmx {

term::Color levelColor(int64_t level) {
  switch (level) {
    case InfoNeutal:
      return term::colors::white;
    case InfoNormal:
      return term::colors::green;
    case InfoWaring:
      return term::colors::orange;
    case InfoError:
    case InfoCritical:
      return term::colors::red;
    default:
      return term::colors::blue;
  }
}

term::Color infoLevelColor(int64_t level) {
  if (level == InfoNeutralGray) return term::colors::gray;
  return levelColor(level);
}

}  // namespace vmx
