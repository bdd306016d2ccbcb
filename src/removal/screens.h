// The car's screens: which device and Android user drives each of them.
#pragma once

#include <string>
#include <vector>

namespace vmx {

struct ECUandUserAddr {
  std::string sid;
  int uid = 0;
  std::string letter;  // "F" main, "P" passenger, "R" rear
};

inline constexpr int kMainUser = 0;
inline constexpr int kPassengerUser = 21473;
inline constexpr int kRestyleRearUser = 6174;

// Screens in the order "F", "P", "R" as far as present.
std::vector<ECUandUserAddr> buildScreens(bool restyle, bool restWithoutRear,
                                         const std::string& frontSid, const std::string& rearSid);

// The word naming a screen in the removal message.
const char* screenWord(const std::string& letter);

}  // namespace vmx
