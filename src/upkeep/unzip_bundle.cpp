#include "upkeep/unzip_bundle.h"

#include <string_view>

#include "os/files.h"
#include "shared/globals.h"
#include "upkeep/host_os.h"
#include "upkeep/tool_bundle.h"
#include "upkeep/zip_reader.h"

namespace vmx {
namespace {

int fail(int code) {
  gError = code;
  return 1;
}

// Names the system would take for a device rather than a file.
bool isDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  std::string upper;
  for (char c : stem) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == d) return true;
  }
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '0' && upper[3] <= '9';
}

// A member is written beside the others or not at all. The rules are the
// same on every host: a drive letter, a device name or a name the system
// would trim are no tool's name anywhere.
bool isFlatName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !isDeviceName(name);
}

// Copies one member to its file; 0 or the failure's code.
int writeMember(const ZipReader& zip, const ZipMember& member, const std::string& target) {
  // A tool still in use (an adb server left running) can be moved, not
  // overwritten; whether anything was there does not matter.
  if (HostOS == kHostWindows) os::moveFile(target, target + ".bak");

  // A new file, never what was there: a link planted at the name is
  // removed, not written through.
  if (!os::removeEntryIfPresent(target)) return 2004;
  // Whatever the archive records, the tools are the owner's alone.
  os::File out = os::File::createExclusive(target, 0700);
  if (!out.isOpen()) return 2004;
  ZipExtract rc = zip.extract(
      member, [&](std::string_view piece) { return out.writeAll(piece.data(), piece.size()); });
  // Unsupported members were refused before anything was written.
  if (rc != ZipExtract::ok) return 2005;
  if (!out.close()) return 2005;
  return 0;
}

}  // namespace

int unzipArchive(std::span<const unsigned char> bytes, const std::string& dir) {
  if (bytes.empty()) return fail(2001);
  auto zip = ZipReader::open(bytes);
  if (!zip) return fail(2001);
  if (zip->members().empty()) return fail(2002);

  for (const ZipMember& m : zip->members()) {
    // A member that cannot be unpacked is found before anything is written.
    if (!isFlatName(m.name) || !ZipReader::canExtract(m)) return fail(2003);
  }
  for (const ZipMember& m : zip->members()) {
    int rc = writeMember(*zip, m, dir + m.name);
    if (rc != 0) return fail(rc);
  }
  return 0;
}

int unzipBundle() {
  return unzipArchive(toolBundleFor(HostOS), tmpDirPath);
}

}  // namespace vmx
