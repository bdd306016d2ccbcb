// The stages on the car: screens, identity, removal, and the closing message.
#include <string>

#include "removal/playbook_stages.h"
#include "removal/process_with_installation.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "vehicle/screen_authorization.h"
#include "vehicle/telematics_discovery.h"
#include "vehicle/vehicle_identity.h"

namespace vmx {
namespace {

const char* const noLinkText =
    "Фатальная ошиибка. Не удается подключиться к блоку. Попробуйте еще раз.";

// Said in the program's own words: what the user does about it, not why.
const char* const noUsbPermissionText =
    "Фатальная ошиибка. Нет доступа к USB-устройству автомобиля. Установите правила udev "
    "для Android (например, пакет android-sdk-platform-tools-common в Debian и Ubuntu), "
    "затем отключите и снова подключите USB-шнур и запустите скрипт еще раз.";

void fail(const std::string& text) {
  finishEventData("СБОЙ", InfoError);
  ShowInfoBanner(text, InfoError);
}

const char* removalFailureText(int result) {
  switch (result) {
    case kUnusable:
      return noLinkText;
    case kTransportFailed:
      return "Фатальная ошиибка. Сбой выполения удаленной команды. Попробуйте еще раз.";
    case kStoreMissing:
      return "Магазин и/или Helpwing не установлены.";
    case kStoreSignatureUnreadable:
      return "Фатальная ошиибка. Не найдена подпись приложения VMX.";
    default:  // kSupportSignedOtherwise
      return "Фатальная ошиибка. Ошибка кросс-проверки подписией приложений VMX.";
  }
}

}  // namespace

std::string closingMessage(bool frontSet, bool rearSet, bool restyle, bool restWithoutRear,
                           const std::string& vin, int notRemoved, int notEnabled) {
  const std::string bothRows =
      "Удаление завершено на обоих рядах! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
  const std::string done = "Удаление завершено! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n";
  const std::string oneRow =
      "Удаление завершено на одном ряду! Спасибо, что выбрали Velmorix. Ждем Вас снова.\n\n";
  std::string txt;
  if (frontSet && rearSet) {
    txt = bothRows;
  } else if (restyle && restWithoutRear) {
    txt = done;
  } else if (restyle) {
    txt = bothRows;
  } else if (rearSet) {
    txt = oneRow + "Для передних экранов переключите USB-шнур и запустите скрипт еще раз\n";
  } else {
    txt = oneRow + "Для заднего экрана переключите USB-шнур и запустите скрипт еще раз\n";
  }
  if (notRemoved > 0) {
    txt += "Не удалось удалить пакетов магазина: " + std::to_string(notRemoved) +
           ". Запустите скрипт еще раз\n";
  }
  if (notEnabled > 0) {
    txt += "Не удалось включить штатных ланчеров: " + std::to_string(notEnabled) +
           ". Запустите скрипт еще раз\n";
  }
  return txt + "\n VIN:" + vin + "\n";
}

void runVehicleStages() {
  addEventData("Ожидание подключение к авто по USB", 0, 100, InfoScaleType_secondsticker);
  WaitForTelematics();

  addEventData("Ожидание авторизации соединений на авто", 0, 100, InfoScaleType_secondsticker);
  switch (WaitForAuth()) {
    case 0:
      break;
    case kNoUsbPermission:
      return fail(noUsbPermissionText);
    default:
      return fail(noLinkText);
  }
  finishEventData("OK", InfoNormal);

  const std::string ask_sid = !f_sid.empty() ? f_sid : r_sid;

  switch (GetCarVINNumer(ask_sid)) {
    case 0:
      break;
    case 4:
      return fail("Фатальная ошиибка. Получен некорректный VIN-номер. Попробуйте еще раз.");
    default:
      return fail("Фатальная ошиибка. Не удается получить VIN-номер. Попробуйте еще раз.");
  }

  switch (GetCarECUType(ask_sid)) {
    case 0:
      break;
    case 4:
      return fail("Фатальная ошиибка. Неизвестный тип блока телематики. Попробуйте еще раз.");
    default:
      return fail(
          "Фатальная ошиибка. Не удается получить тип блока телематики. Попробуйте еще раз.");
  }

  const int result = processWithInstallation();
  if (result != 0) return ShowInfoBanner(removalFailureText(result), InfoError);

  // Packages the car refused to remove are still there, launchers it did not
  // enable stay off: say so, and not in green.
  const int notRemoved = storePackagesNotRemoved();
  const int notEnabled = launchersNotEnabled();
  ShowInfoBanner(closingMessage(!f_sid.empty(), !r_sid.empty(), isRestyle, isRestWithoutRear, VIN,
                                notRemoved, notEnabled),
                 notRemoved > 0 || notEnabled > 0 ? InfoWaring : InfoNormal);
}

}  // namespace vmx
