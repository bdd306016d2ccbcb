// Identification of the car: its VIN and the type of its head unit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vmx {

// A trimmed VIN is taken when it begins with "LW" or "HLX" (case as written).
bool isAcceptableVIN(std::string_view vin);

enum class UnitType { classic, restyle };

// From the trimmed product name: "HU_SS3..." restyle, other "HU_SS..." classic,
// anything else unknown.
std::optional<UnitType> unitTypeOf(std::string_view product);

// Whether "pm list users" names the rear screen's user of a restyle unit,
// 6174: a field that begins with "UserInfo{6174:". Guests, clones and further
// driver profiles are users too, so their number tells nothing.
bool listsRearScreenUser(std::string_view reply);

// 0 (VIN set), 1 device unusable, 2 command failed, 4 VIN not acceptable.
int GetCarVINNumer(const std::string& sid);

// 0 (isRestyle, isRestWithoutRear set), 1, 2, or 4 unknown head unit.
int GetCarECUType(const std::string& sid);

}  // namespace vmx
