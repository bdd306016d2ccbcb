// CPU time this process has used so far, in seconds.
#pragma once

namespace term {

double cpuSeconds();

}  // namespace term
