#include "removal/screens.h"

namespace vmx {

std::vector<ECUandUserAddr> buildScreens(bool restyle, bool restWithoutRear,
                                         const std::string& frontSid, const std::string& rearSid) {
  std::vector<ECUandUserAddr> addrs;
  if (restyle) {
    // Every screen of a restyle unit is a user of the one front device.
    addrs.push_back({frontSid, kMainUser, "F"});
    addrs.push_back({frontSid, kPassengerUser, "P"});
    if (!restWithoutRear) addrs.push_back({frontSid, kRestyleRearUser, "R"});
    return addrs;
  }
  if (!frontSid.empty()) {
    addrs.push_back({frontSid, kMainUser, "F"});
    addrs.push_back({frontSid, kPassengerUser, "P"});
  }
  if (!rearSid.empty()) addrs.push_back({rearSid, kMainUser, "R"});
  return addrs;
}

const char* screenWord(const std::string& letter) {
  if (letter == "R") return "заднего";
  if (letter == "P") return " пассажирского";
  return " главного";
}

}  // namespace vmx
