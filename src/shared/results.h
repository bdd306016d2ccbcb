// What the run's operations return: 0 for success, another value for one
// kind of failure, which the caller turns into a message (gError names the
// failed step). These values are common to all; an operation may add its own.
#pragma once

namespace vmx {

inline constexpr int kUnusable = 1;         // the device, server or step could not be used
inline constexpr int kTransportFailed = 2;  // a command failed on its way to or from the device
inline constexpr int kValueRefused = 4;     // the car answered with an unacceptable value

}  // namespace vmx
