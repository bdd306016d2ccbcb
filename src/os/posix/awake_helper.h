// How a POSIX system is kept awake: a helper of the system's own that holds
// it awake while it runs, started as a child that cannot outlive the
// program. Its input is a pipe whose other end only this process holds, so
// however the program ends, the helper's input ends with it.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

#include "os/stay_awake.h"

namespace os {

// The helper's command line, each program by its absolute path; empty where
// this system has no such helper. Each system names its own.
std::vector<std::string> awakeHelperCommand();

// Adds to a process start what leaves the child no descriptor of ours but
// the three it is given. False when this system cannot.
bool closeOtherDescriptors(posix_spawn_file_actions_t* actions, short* flags);

// Starts `command` with its input on such a pipe and its output on the null
// device; the request holds until dropped, and dropping it ends the helper.
// Not held when the command cannot be started.
AwakeRequest holdWhileRunning(const std::vector<std::string>& command);

}  // namespace os
