// Replacing the program with the build that the update server publishes.
#pragma once

#include <cstdint>
#include <string>

namespace vmx {

inline constexpr const char* kDownloadFile = "downloadedInstaller";
// The most an installer download may bring; a longer body is a failed
// download (1007), as is one longer than the size HEAD announced.
inline constexpr uint64_t kDownloadCap = uint64_t{256} << 20;

// Downloads this host's installer into the workspace with live progress,
// checks it against `remoteMD5` and writes exactly the checked bytes over
// the executable. 0 after the update banner; 1 with gError 1001 to 1012.
// Expects HostOS, tmpDirPath and the running event "Загрузка обновления
// скрипта удаления".
int SelfUpdater(const std::string& remoteMD5);

}  // namespace vmx
