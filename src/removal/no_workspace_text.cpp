// The words for a workspace that cannot be made, by host.
#include <string>
#include <string_view>

#include "removal/playbook_stages.h"
#include "shared/host.h"

namespace vmx {

std::string noWorkspaceText(std::string_view hostLabel) {
  std::string text =
      "Фатальная ошиибка. Инсталлятору не достататочно прав для создания временных файлов. "
      "Запустите от имени Администратора и/или отключите антивирус";
  // On a Mac the folder is most often one Terminal was not let into
  // (Downloads, a removable volume), which no administrator changes.
  if (isMacHost(hostLabel)) {
    text +=
        "\nmacOS: разрешите Терминалу доступ к этой папке в Системных настройках › "
        "Конфиденциальность и безопасность › Файлы и папки.";
  }
  return text;
}

}  // namespace vmx
