// The stages before anything on the car is touched: window, host, workspace,
// self-check and update, tools, own ADB server, and the user's consent.
#include "removal/playbook_stages.h"

#include <optional>
#include <string>
#include <string_view>

#include "os/self_path.h"
#include "os/self_replace.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "shared/host.h"
#include "ui/app.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "upkeep/host_os.h"
#include "upkeep/published_release.h"
#include "upkeep/remote_md5.h"
#include "upkeep/self_md5.h"
#include "upkeep/self_updater.h"
#include "upkeep/unzip_bundle.h"
#include "upkeep/workspace.h"
#include "vehicle/adb_server_start.h"

namespace vmx {
namespace {

using namespace std::chrono_literals;

const char* const bannerWarnTxt =
    "--- УДАЛЕНИЕ VELMORIX ---\n"
    "  После запуска процесса удаления будет сделано:\n"
    " -удалены все приложения, установленные из магазина Velmorix\n"
    "-удален магазин Velmorix\n"
    " -удалено приложение Helpwing\n"
    "-восстановлена работа штатного ланчера на пассажирских экранах\n"
    "\n"
    "\n"
    " Что НЕ БУДЕТ выполнено:\n"
    "-удаление приложений, установленных НЕ ИЗ магазина Velmorix\n"
    "-изменение настроек автомобиля\n"
    "\n"
    "\n"
    "\n"
    "\n";

void waitForWindowSize() {
  addEventData("Установка размера окна", 0, 100, InfoScaleType_static);
  while (!isWinSizeOK.load()) {
    setEventDataStaticProgress("Установка размера окна", "СДВИГАЙТЕ УГОЛ МЫШКОЙ");
    sleepFor(1s);
  }
  finishEventData("OK", InfoNormal);
}

bool checkHost() {
  addEventData("Проверка операционной системы", 0, 100, InfoScaleType_percent);
  sleepFor(2s);
  if (getCurrentHostOS() == 0) {
    finishEventData("OK", InfoNormal);
    addInfoData("Host OS", HostOS, InfoNormal);
    return true;
  }
  const std::string ids = std::string(buildOsName()) + ":" + buildArchName();
  addInfoData("Host OS", ids, InfoCritical);
  finishEventData("ОШИБКА", InfoCritical);
  ShowInfoBanner("Работа установщика на этой (" + ids + ") Операционной Системе не поддерживается",
                 InfoCritical);
  return false;
}

// A self-update on some hosts leaves the previous program beside the new one.
void removeLeftoverBackup(const std::string& selfPath) {
  os::removeReplacedExecutable(selfPath);
}

}  // namespace

bool runPreparationStages() {
  waitForWindowSize();
  if (!checkHost()) return false;

  if (CheckWritePermission() != 0) {
    ShowInfoBanner(noWorkspaceText(HostOS), InfoCritical);
    return false;
  }

  const auto [localMD5, md5Failed] = getSelfMD5();
  if (md5Failed != 0) {
    ShowInfoBanner("Фатальная внутренняя ошиибка.  getSelfMD5().", InfoCritical);
    return false;
  }

  const auto selfPath = os::selfExecutablePath();
  if (!selfPath) {
    ShowInfoBanner("Фатальная внутренняя ошиибка.  getSelfExename().", InfoCritical);
    return false;
  }
  removeLeftoverBackup(*selfPath);

  addEventData("Проверка доступа в Интернет", 0, 10, InfoScaleType_secondsticker);
  const auto [remoteMD5, fetchFailed] = getRemoteMD5ofInstaller();
  const bool isOfflineMode = fetchFailed != 0;
  // Another build is published: whether it may be installed is known before
  // the user is asked, so that no accepted update is then refused.
  std::optional<ReleaseCheck> published;
  if (!isOfflineMode && localMD5 != remoteMD5) published = checkPublishedRelease();
  const std::string_view refusal = published ? releaseRefusal(published->verdict) : "";
  if (!isOfflineMode) {
    finishEventData("OK", InfoNormal);
    addInfoData("Интернет", "ДА", InfoNormal);
  } else {
    finishEventData("ДОСТУП ОТСУТСТВУЕТ", InfoWaring);
    addInfoData("Интернет", "НЕТ", InfoWaring);
  }

  int idRet = 0;
  if (published && refusal.empty()) {
    idRet = ShowQuestionBanner(
        "Обнаружена новая версия скрипта удаления. Скачать и обновить сейчас ?", "ДА", "Нет");
  }
  if (idRet == 1) {
    addEventData("Загрузка обновления скрипта удаления", 0, 10, InfoScaleType_secondsticker);
    if (SelfUpdater(remoteMD5, published->accepted) == 0) return false;
    finishEventData("СБОЙ", InfoError);
    ShowInfoBanner("Фатальная ошиибка. Скрипта удаления не смог обновиться. Попробуйте еще раз.",
                   InfoError);
    return false;
  }

  if (isOfflineMode) {
    addInfoData("Версия скрипта", "Не проверялась", InfoNeutralGray);
  } else if (!refusal.empty()) {
    addInfoData("Версия скрипта", std::string(refusal), InfoWaring);
  } else if (idRet == 2) {
    addInfoData("Версия скрипта", "Устаревшая", InfoWaring);
  } else {
    addInfoData("Версия скрипта", "Актуальная", InfoNormal);
  }

  addEventData("Развертывание всмомогательных утилит", 0, 100, InfoScaleType_secondsticker);
  if (unzipBundle() != 0) {
    finishEventData("СБОЙ", InfoError);
    ShowInfoBanner(
        "Фатальная ошиибка.  Скрипт удаления не смог развернуть утилиты. Попробуйте еще раз.",
        InfoError);
    return false;
  }
  finishEventData("OK", InfoNormal);

  addEventData("Запуск сервера", 0, 100, InfoScaleType_secondsticker);
  const ADBStartResult server = ADBStart();
  if (server.failure != 0) {
    finishEventData("СБОЙ", InfoError);
    ShowInfoBanner(
        "Фатальная ошиибка. Скрипт удаления не смог запустить локальный сервер связи с авто. "
        "Попробуйте еще раз.",
        InfoError);
    return false;
  }
  finishEventData("OK", InfoNormal);
  addInfoData("Версия ADB", std::to_string(server.serverVersion), InfoNormal);

  if (ShowQuestionBannerW(bannerWarnTxt, "Отмена", "Удалить") == 1 ||
      ShowQuestionBannerW("Начать удаление?", "Отмена", "Начать") == 1) {
    cancelRun();
  }
  return true;
}

[[noreturn]] void cancelRun() {
  ShowInfoBanner("", InfoNormal);
  sleepFor(600s);
  exitProgram(1);
}

}  // namespace vmx
