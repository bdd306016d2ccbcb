// Fixed package names of the car and the rule for names that may travel to
// its shell.
#pragma once

#include <string>
#include <string_view>

namespace vmx {

inline constexpr std::string_view kStoreApp = "com.velmorix.marketry";
inline constexpr std::string_view kSupportApp = "com.velmorix.liauto.helpwing";
inline constexpr std::string_view kFrontLauncher = "com.lixiang.psglauncher";
inline constexpr std::string_view kRestyleLauncher = "com.lixiang.newlauncher";

// A name listed by the car is only ever put on a device command line when it
// looks like an Android package name: segments of [A-Za-z0-9_]+ joined by
// single dots ("android", "com.lixiang.psglauncher"), at most 255 bytes. Such
// a name cannot start an option, quote, expand or chain anything in the shell.
bool isValidPackageName(std::string_view name);

// A name from the car made fit to show, by the filter of all car text
// (ui/car_text.h), at most 80 characters; a blank in front when the name
// between brackets would be a colour tag ("red", "#000000").
std::string displayableName(std::string_view name);

}  // namespace vmx
