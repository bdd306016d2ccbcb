#include "upkeep/unzip_bundle.h"

#include <zip.h>

#include <memory>
#include <string_view>
#include <vector>

#include "os/files.h"
#include "shared/globals.h"
#include "upkeep/host_os.h"
#include "upkeep/tool_bundle.h"

namespace vmx {
namespace {

struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

struct MemberClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Member = std::unique_ptr<zip_file_t, MemberClose>;

int fail(int code) {
  gError = code;
  return 1;
}

// A member is written beside the others or not at all.
bool isFlatName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return false;
#ifdef _WIN32
  if (name.find(':') != std::string_view::npos) return false;
#endif
  return true;
}

Archive openArchive(std::span<const unsigned char> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!src) return nullptr;
  zip_error_init(&error);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!za) zip_source_free(src);  // owned by the archive only once it opened
  return Archive(za);
}

// Copies one member to its file; 0 or the failure's code.
int writeMember(zip_t* za, zip_uint64_t index, const std::string& target, std::vector<char>& buf) {
  zip_file_t* raw = zip_fopen_index(za, index, 0);
  if (!raw) return 2003;
  Member member(raw);

#ifdef _WIN32
  // A tool still in use (an adb server left running) can be moved, not
  // overwritten; whether anything was there does not matter.
  if (HostOS == kHostWindows) os::moveFile(target, target + ".bak");
#endif

  // A new file, never what was there: a link planted at the name is
  // removed, not written through.
  if (!os::removeEntryIfPresent(target)) return 2004;
  // Whatever the archive records, the tools are the owner's alone.
  os::File out = os::File::createExclusive(target, 0700);
  if (!out.isOpen()) return 2004;
  for (;;) {
    // The reader checks the member's CRC-32 when it reaches the end.
    zip_int64_t n = zip_fread(member.get(), buf.data(), buf.size());
    if (n < 0) return 2005;
    if (n == 0) break;
    if (!out.writeAll(buf.data(), static_cast<size_t>(n))) return 2005;
  }
  if (zip_fclose(member.release()) != 0) return 2005;
  if (!out.close()) return 2005;
  return 0;
}

}  // namespace

int unzipArchive(std::span<const unsigned char> bytes, const std::string& dir) {
  if (bytes.empty()) return fail(2001);
  Archive za = openArchive(bytes);
  if (!za) return fail(2001);
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count <= 0) return fail(2002);

  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name || !isFlatName(name)) return fail(2003);
    names.emplace_back(name);
  }

  std::vector<char> buf(64 * 1024);
  for (zip_int64_t i = 0; i < count; ++i) {
    int rc = writeMember(za.get(), static_cast<zip_uint64_t>(i), dir + names[i], buf);
    if (rc != 0) return fail(rc);
  }
  return 0;
}

int unzipBundle() {
  return unzipArchive(toolBundleFor(HostOS), tmpDirPath);
}

}  // namespace vmx
