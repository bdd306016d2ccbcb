// Replacing the program with the build that the update server publishes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "upkeep/published_release.h"

namespace vmx {

inline constexpr const char* kDownloadFile = "downloadedInstaller";
// The most an installer download may bring; a longer body is a failed
// download (1007), as is one longer than the size HEAD announced or than
// the size the accepted release statement names.
inline constexpr uint64_t kDownloadCap = uint64_t{256} << 20;

// Downloads this host's installer into the workspace with live progress,
// checks it against `remoteMD5` and, in a build with an update key, against
// the size and SHA-256 of the accepted `release` (required there), and
// writes exactly the checked bytes over the executable. The download file is
// removed before it returns. 0 after the update banner; 1 with gError 1001
// to 1014:
//   1013  a build with a key was given no accepted release statement
//   1014  the download is not the installer the statement names (its size
//         or SHA-256 differs)
// Expects HostOS, tmpDirPath and the running event "Загрузка обновления
// скрипта удаления".
int SelfUpdater(const std::string& remoteMD5,
                const std::optional<AcceptedRelease>& release = std::nullopt);

}  // namespace vmx
