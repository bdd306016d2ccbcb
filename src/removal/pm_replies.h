// Readers of the package manager's replies: whether it did what was asked.
#pragma once

#include <string_view>

namespace vmx {

// "pm list packages" refused: the package manager's failure forms on a line
// of their own ("Exception occurred while executing ...", a
// "java.lang.SomethingException" line, "Error: ...", "Failure [...]",
// "Security exception ...", "cmd: ..." from the command service that runs
// pm), whatever "package:" lines come before them. A
// listing cut short that way would pass for a screen without the store.
bool listingRefused(std::string_view reply);

// "pm uninstall" prints a line "Success" when the package is gone.
bool uninstallSucceeded(std::string_view reply);

// "pm enable" prints "Package NAME new state: enabled" when it took effect.
bool enableSucceeded(std::string_view reply, std::string_view packageName);

}  // namespace vmx
