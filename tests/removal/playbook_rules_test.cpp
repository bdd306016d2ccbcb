// Pure rules of the playbook: what its banners say on each host.
#include <gtest/gtest.h>

#include <string>

#include "removal/playbook_stages.h"

namespace vmx {
namespace {

TEST(Playbook, NoWorkspaceAdviceByHost) {
  const std::string rights =
      "Фатальная ошиибка. Инсталлятору не достататочно прав для создания временных файлов. "
      "Запустите от имени Администратора и/или отключите антивирус";
  const std::string mac =
      rights +
      "\nmacOS: разрешите Терминалу доступ к этой папке в Системных настройках › "
      "Конфиденциальность и безопасность › Файлы и папки.";
  struct Case {
    const char* host;
    std::string text;
  } cases[] = {
      {"MacOS ARM", mac},
      {"MacOS x86", mac},
      {"Windows x64", rights},
      {"Linux x64", rights},
  };
  for (const Case& c : cases) EXPECT_EQ(noWorkspaceText(c.host), c.text) << c.host;
}

}  // namespace
}  // namespace vmx
