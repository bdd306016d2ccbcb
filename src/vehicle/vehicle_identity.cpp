#include "vehicle/vehicle_identity.h"

#include "adb/client.h"
#include "shared/globals.h"
#include "shared/results.h"
#include "shared/text.h"
#include "ui/car_text.h"
#include "ui/records.h"
#include "vehicle/device_check.h"

namespace vmx {
bool isAcceptableVIN(std::string_view vin) {
  return startsWith(vin, "LW") || startsWith(vin, "HLX");
}

std::optional<UnitType> unitTypeOf(std::string_view product) {
  if (!startsWith(product, "HU_SS")) return std::nullopt;
  return startsWith(product, "HU_SS3") ? UnitType::restyle : UnitType::classic;
}

bool listsRearScreenUser(std::string_view reply) {
  for (const std::string& field : splitFields(reply)) {
    if (startsWith(field, "UserInfo{6174:")) return true;
  }
  return false;
}

int GetCarVINNumer(const std::string& sid) {
  addEventData("  получение VIN", 0, 100, InfoScaleType_secondsticker);
  if (int rc = requireOnline(sid, 9001, 9002)) return rc;

  adb::Result<std::string> reply = adbClient->shell(sid, "getprop", {"persist.sys.vehicle.vin"});
  if (!reply.ok()) {
    gError = 9003;
    return kTransportFailed;
  }
  std::string vin = trim(*reply.value);
  if (!isAcceptableVIN(vin)) {
    gError = 9004;
    return kValueRefused;
  }
  // Shown in the information pane and the closing banner: only as a text
  // that can neither colour nor break their lines.
  VIN = displayableCarText(vin);
  addInfoData("VIN", VIN, InfoNormal);
  return 0;
}

int GetCarECUType(const std::string& sid) {
  addEventData("Получение типа ECU", 0, 100, InfoScaleType_secondsticker);
  if (int rc = requireOnline(sid, 9001, 9002)) return rc;

  adb::Result<std::string> product = adbClient->shell(sid, "getprop", {"ro.build.product"});
  if (!product.ok()) {
    gError = 9040;
    return kTransportFailed;
  }
  std::optional<UnitType> type = unitTypeOf(trim(*product.value));
  if (!type) {
    gError = 9041;
    return kValueRefused;
  }
  isRestyle = *type == UnitType::restyle;
  isRestWithoutRear = true;

  adb::Result<std::string> users = adbClient->shell(sid, "pm", {"list", "users"});
  if (!users.ok()) {
    gError = 9003;
    return kTransportFailed;
  }
  if (listsRearScreenUser(*users.value)) isRestWithoutRear = false;

  if (isRestyle) {
    addInfoData("Тип ECU", "8295(restyle)", InfoNormal);
    if (isRestWithoutRear) {
      addInfoData("Задний экран", "НЕТ", InfoNormal);
    } else {
      addInfoData("Задний экран", "ДА", InfoNormal);
      changeInfoData("Задний экран", "НА СВЯЗИ", InfoNormal);
    }
  } else {
    addInfoData("Тип ECU", "8155(classic)", InfoNormal);
  }
  // The result text begins with a Cyrillic "О".
  finishEventData("\xD0\x9EK", InfoNormal);
  return 0;
}

}  // namespace vmx
