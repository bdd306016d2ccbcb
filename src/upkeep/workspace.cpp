#include "upkeep/workspace.h"

#include <array>
#include <filesystem>

#include "os/files.h"
#include "os/secure_random.h"
#include "os/self_path.h"
#include "shared/globals.h"

namespace vmx {
namespace {

int fail(int code) {
  gError = code;
  return 1;
}

}  // namespace

std::string workspacePathFor(const std::string& executablePath) {
  // Through UTF-8 explicitly: a plain string would be taken in the system's
  // code page on Windows, and a folder with Cyrillic letters would change.
  std::u8string exe(executablePath.begin(), executablePath.end());
  std::filesystem::path dir = std::filesystem::path(exe).parent_path();
  std::u8string ws = (dir / kWorkspaceName).lexically_normal().u8string();
  return std::string(ws.begin(), ws.end()) + "/";
}

int CheckWritePermission() {
  auto exe = os::selfExecutablePath();
  if (!exe) return fail(8009);

  std::string workspace = workspacePathFor(*exe);
  // It will hold programs that we run and the libraries they load: only a
  // directory of our own that nobody else may change will do, unless they
  // may replace this program itself as well (a stick open to everyone).
  if (!os::preparePrivateDirectory(workspace)) return fail(8010);

  std::string testFile = workspace + kWriteTestFile;
  if (!os::removeEntryIfPresent(testFile)) return fail(8011);

  std::array<unsigned char, kWriteTestSize> written{};
  if (!os::secureRandomBytes(written.data(), written.size())) return fail(8012);

  os::File f = os::File::createExclusive(testFile, 0600);
  if (!f.isOpen() || !f.writeAll(written.data(), written.size())) return fail(8012);

  // Read back from this very file, whatever the name may point at by now.
  os::File back = f.reopenForReading(testFile);
  auto readBack = back.isOpen() ? back.readRest() : std::nullopt;
  if (!readBack || readBack->size() != written.size() ||
      readBack->compare(0, written.size(), reinterpret_cast<const char*>(written.data()),
                        written.size()) != 0)
    return fail(8013);
  if (!f.close()) return fail(8012);

  tmpDirPath = workspace;
  return 0;
}

}  // namespace vmx
