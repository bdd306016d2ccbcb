// The program's update steps, run by the Windows self-update test as the
// program itself would run them: "check" asks the update server for the
// published checksum; "update" then downloads, checks and installs it over
// this very executable; "start" does what the next start does with what an
// update left behind. Prints one line per step for the test to read.
#include <cstdio>
#include <string>

#include "https/client.h"
#include "os/self_path.h"
#include "os/self_replace.h"
#include "shared/clock.h"
#include "shared/globals.h"
#include "ui/banners.h"
#include "ui/records.h"
#include "upkeep/host_os.h"
#include "upkeep/remote_md5.h"
#include "upkeep/self_updater.h"
#include "upkeep/workspace.h"

int main(int argc, char** argv) {
  https::initialize();
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "start") {
    auto self = os::selfExecutablePath();
    if (!self) return 3;
    os::removeReplacedExecutable(*self);
    std::printf("started\n");
    return 0;
  }
  vmx::setExitAction([](int) {});
  // As the other update tests count time: a stalled request ends in 3 s.
  vmx::setTimeDivisor(20);
  if (vmx::getCurrentHostOS() != 0) return 4;
  if (vmx::CheckWritePermission() != 0) {
    std::printf("workspace error=%lld\n", static_cast<long long>(vmx::gError));
    return 2;
  }
  auto [remote, rc] = vmx::getRemoteMD5ofInstaller();
  std::printf("check rc=%d error=%lld md5=%s\n", rc, static_cast<long long>(vmx::gError),
              remote.c_str());
  if (rc != 0 || what != "update") return 0;
  vmx::addEventData("Загрузка обновления скрипта удаления", 0, 10,
                    vmx::InfoScaleType_secondsticker);
  int updated = vmx::SelfUpdater(remote);
  std::printf("update rc=%d error=%lld\n", updated, static_cast<long long>(vmx::gError));
  return 0;
}
