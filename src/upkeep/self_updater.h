// Replacing the program with the build that the update server publishes.
#pragma once

#include <string>

namespace vmx {

inline constexpr const char* kDownloadFile = "downloadedInstaller";

// Downloads this host's installer into the workspace with live progress,
// checks it against `remoteMD5` and writes it over the executable. 0 after
// the update banner; 1 with gError 1001 to 1012. Expects HostOS, tmpDirPath
// and the running event "Загрузка обновления скрипта удаления".
int SelfUpdater(const std::string& remoteMD5);

}  // namespace vmx
