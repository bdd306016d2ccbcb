// Readers of the replies of the package manager's change commands.
#pragma once

#include <string_view>

namespace vmx {

// "pm uninstall" prints a line "Success" when the package is gone.
bool uninstallSucceeded(std::string_view reply);

// "pm enable" prints "Package NAME new state: enabled" when it took effect.
bool enableSucceeded(std::string_view reply, std::string_view packageName);

}  // namespace vmx
