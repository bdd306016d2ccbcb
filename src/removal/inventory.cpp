#include "removal/inventory.h"

#include <optional>
#include <utility>

#include "adb/client.h"
#include "removal/package_list.h"
#include "removal/package_name.h"
#include "removal/pm_replies.h"
#include "removal/process_with_installation.h"
#include "removal/signature_rule.h"
#include "shared/globals.h"
#include "ui/records.h"
#include "vehicle/device_check.h"

namespace vmx {
namespace {
std::string storeMessage(const char* head, const char* tail) {
  return std::string(head) + std::string(kStoreApp) + tail;
}
}  // namespace

int takeInventory(Inventory& inv) {
  inv.packageList.clear();
  inv.total_pack = 0;
  const size_t count = inv.addrs.size();
  for (size_t k = 0; k < count; ++k) {
    const ECUandUserAddr& screen = inv.addrs[k];
    addEventData("Получение списка установленных приложений (" + std::to_string(k + 1) + "/" +
                     std::to_string(count) + ")[" + screen.letter + "]",
                 0, 100, InfoScaleType_secondsticker);
    if (int rc = requireOnline(screen.sid, 6001, 6002)) return rc;
    adb::Result<std::string> reply = adbClient->shell(
        screen.sid, "pm", {"list", "packages", "--user", std::to_string(screen.uid)});
    // A listing the device refused, or one too long to believe, fails like
    // one that never came.
    std::optional<std::vector<std::string>> names;
    if (reply.ok() && !listingRefused(*reply.value)) names = parsePackageList(*reply.value);
    if (!names) {
      gError = 6003;
      return kTransportFailed;
    }
    inv.packageList.push_back(std::move(*names));
    inv.total_pack += static_cast<int>(inv.packageList.back().size());
  }
  finishEventData("OK", InfoNormal);
  return 0;
}

int locateStoreApp(Inventory& inv) {
  inv.vmxAddr = findStoreScreen(inv.packageList);
  if (inv.vmxAddr >= 0) return 0;
  addEventData("Магазин Velmorix на автомобиле не найден", 0, 100, InfoScaleType_secondsticker);
  finishEventData("Ошибка", InfoError);
  gError = 10101;
  return kStoreMissing;
}

int readMasterSign(const Inventory& inv) {
  const std::string& sid = inv.addrs.at(static_cast<size_t>(inv.vmxAddr)).sid;
  if (int rc = requireOnline(sid, 31003, 31004)) return rc;

  adb::Result<std::string> dump =
      adbClient->shell(sid, "dumpsys", {"package", std::string(kStoreApp)});
  if (!dump.ok()) {
    addEventData(storeMessage("Опрос приложения [", "] at sig stage"), 0, 100,
                 InfoScaleType_secondsticker);
    finishEventData("СБОЙ", InfoError);
    gError = 31005;
    return kTransportFailed;
  }

  SignatureReading sig = readSignature(*dump.value);
  if (!sig.ok()) {
    const char* tail = "] - сигнатура не найдена";
    gError = 10006;
    if (sig.failure == SignatureFailure::listMissing) {
      tail = "] - сигнатура не найдена(p2)";
      gError = 31107;
    } else if (sig.failure == SignatureFailure::lengthWrong) {
      tail = "] - сигнатура не найдена(p3)";
      gError = 31108;
    }
    addEventData(storeMessage("Опрос приложения [", tail), 0, 100, InfoScaleType_secondsticker);
    finishEventData("СБОЙ", InfoError);
    return kStoreSignatureUnreadable;
  }

  masterSign = sig.signature;
  addInfoData("Магазин", "OK", InfoNormal);
  addInfoData("Всего пакетов", std::to_string(inv.total_pack), InfoNormal);
  addInfoData("Обработано", "0", InfoNormal);
  return 0;
}

}  // namespace vmx
