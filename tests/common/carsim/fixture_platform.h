// The fixture's few system calls, one file per platform.
#pragma once

#include <string>

namespace carsim::fixture_sys {

// A new folder only this process made, under the system's temporary folder
// (UTF-8); empty when none could be made.
std::string makeTempDir();
// Sets a variable in this process's environment, inherited by the programs
// it starts.
void setEnv(const std::string& name, const std::string& value);
// Ends the process with this id at once (a carsim server that did not stop).
void killProcess(long pid);

}  // namespace carsim::fixture_sys
