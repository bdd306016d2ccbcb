// The tool archive's reader over any bytes, unpacking into a workspace inside
// a folder of its own: whatever the archive says, what it leaves are regular
// files inside the workspace, the owner's alone, 0700 after a whole unpack.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "shared/globals.h"
#include "support.h"
#include "upkeep/unzip_bundle.h"

namespace {

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  fuzz::require(d != nullptr, "a folder gone", dir);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.insert(name);
  }
  ::closedir(d);
  return out;
}

// Empties the workspace without following anything in it.
void empty(const std::string& dir) {
  for (const auto& name : entries(dir)) {
    const std::string path = dir + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      empty(path + "/");
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
}

struct Sandbox {
  std::string root;
  std::string workspace;
  Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vmx_fuzz_unzip.XXXXXX";
    fuzz::require(::mkdtemp(tmpl.data()) != nullptr, "mkdtemp", tmpl);
    root = tmpl + "/";
    workspace = root + "velmorix_uninst_tmp/";
    fuzz::require(::mkdir(workspace.c_str(), 0700) == 0, "mkdir");
  }
  ~Sandbox() {
    empty(root);
    ::rmdir(root.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Sandbox box;
  empty(box.workspace);
  vmx::gError = 0;
  const int rc = vmx::unzipArchive({data, size}, box.workspace);

  fuzz::require(rc == 0 || (rc == 1 && vmx::gError >= 2001 && vmx::gError <= 2005),
                "an unpack result outside its codes", std::to_string(rc));
  fuzz::require(entries(box.root) == std::set<std::string>{"velmorix_uninst_tmp"},
                "something written beside the workspace");
  for (const auto& name : entries(box.workspace)) {
    struct stat st {};
    const std::string path = box.workspace + name;
    fuzz::require(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode),
                  "an unpacked member that is no regular file", name);
    fuzz::require(st.st_uid == ::geteuid() && (st.st_mode & 077) == 0,
                  "an unpacked member open to others", name);
    if (rc == 0) {
      fuzz::require((st.st_mode & 07777) == 0700, "an unpacked tool not 0700", name);
    }
  }
  if (rc == 0) {
    fuzz::require(!entries(box.workspace).empty(), "a whole unpack that wrote nothing");
  }
  return 0;
}
