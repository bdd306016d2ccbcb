#include "os/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "os/folder_trust.h"
#include "os/posix/trust_facts.h"
#include "os/posix/unique_fd.h"

namespace os {
namespace {

// Deeper than any workspace: a tree past this is not ours to walk.
constexpr int kMaxTreeDepth = 32;

// Gives an open file or directory the mode `want` and reports the mode it
// has afterwards. FAT and exFAT keep no Unix modes: the change is refused,
// or ignored and the modes set at mount time reported, so what counts is
// what the file system shows afterwards, not the change's answer.
std::optional<unsigned> settledMode(int fd, mode_t want) {
  int changed = fchmod(fd, want);
  (void)changed;
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 07777);
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The names in an open directory, without "." and ".."; the descriptor
// stays with the caller.
std::optional<std::vector<std::string>> entryNames(int dirFd) {
  int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return std::nullopt;
  DIR* d = fdopendir(own);
  if (!d) {
    ::close(own);
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  bool ok = errno == 0;
  closedir(d);
  if (!ok) return std::nullopt;
  return names;
}

// Removes `name` inside `parentFd`; a directory with everything in it. No
// link is followed: a link is removed as a link.
bool removeAt(int parentFd, const std::string& name, int depth) {
  struct stat st;
  if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT;
  if (depth >= kMaxTreeDepth) return false;
  bool ok = true;
  {
    UniqueFd dir(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.isOpen()) return false;
    auto names = entryNames(dir.get());
    if (!names) return false;
    for (const auto& n : *names) ok = removeAt(dir.get(), n, depth + 1) && ok;
  }
  return ok && unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

File File::openRead(const std::string& path) {
  return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::createTruncate(const std::string& path, unsigned mode) {
  return File(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
}

File File::createExclusive(const std::string& path, unsigned mode) {
  File f(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (f.isOpen() && !f.setMode(mode)) {
    f.close();
    unlink(path.c_str());  // it is the one just made
  }
  return f;
}

long long File::read(void* buf, size_t len) {
  for (;;) {
    ssize_t n = ::read(fd_, buf, len);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

bool File::writeAll(const void* buf, size_t len) {
  const char* p = static_cast<const char*>(buf);
  while (len > 0) {
    ssize_t n = ::write(fd_, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<uint64_t> File::size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool File::rewind() {
  return fd_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0;
}

File File::reopenForReading(const std::string& path) const {
  struct stat mine;
  if (fd_ < 0 || fstat(fd_, &mine) != 0) return File();
  File other(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  // Held open here, this file keeps its inode number: an equal one is it.
  if (!other.isOpen() || fstat(other.fd_, &st) != 0 || st.st_dev != mine.st_dev ||
      st.st_ino != mine.st_ino)
    return File();
  return other;
}

bool File::setMode(unsigned mode) {
  if (fd_ < 0) return false;
  const auto reported = settledMode(fd_, static_cast<mode_t>(mode));
  return reported && modeAccepted(*reported, mode, programFacts(), currentAccount());
}

bool File::sync() {
  if (fd_ < 0) return false;
#ifdef F_FULLFSYNC
  // macOS's fsync stops at the drive's cache; this asks the drive to write
  // it out. File systems that cannot do so refuse it: fsync is all there is.
  if (fcntl(fd_, F_FULLFSYNC) == 0) return true;
#endif
  return fsync(fd_) == 0;
}

bool File::close() {
  if (fd_ < 0) return true;
  int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0;
}

bool pathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::optional<uint64_t> fileSize(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  int rc = fstat(fd, &st);
  int err = errno;
  ::close(fd);
  errno = err;  // the caller reports why
  if (rc != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool makeDirectory(const std::string& path, unsigned mode) {
  return mkdir(path.c_str(), mode) == 0;
}

bool removeFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

bool removeEntryIfPresent(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool preparePrivateDirectory(const std::string& rawPath) {
  const std::string path = withoutTrailingSlashes(rawPath);
  bool created = mkdir(path.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) return false;
  // Opened without following a link, then judged by what was opened, so the
  // checks and the changes below apply to one and the same directory.
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.isOpen()) return false;
  struct stat st;
  bool examined = fstat(dir.get(), &st) == 0;
  // Root may change the mode of anyone's folder; only the user's own is.
  if (examined && st.st_uid == geteuid()) {
    // Judged below by the mode shown afterwards, as settledMode's are.
    int changed = fchmod(dir.get(), 0700);
    (void)changed;
    examined = fstat(dir.get(), &st) == 0;
  }
  const FolderTrust trust = examined ? judgeWorkspace(entryFacts(st), volumeOf(dir.get()),
                                                      programFacts(), currentAccount())
                                     : FolderTrust::notAFolder;
  if (trust != FolderTrust::own && trust != FolderTrust::ownerless) {
    // A folder just made on a file system that gives it to others (a
    // stick every user may write beside a program nobody else may
    // replace) is not left behind; one with something in it by now stays.
    if (created) rmdir(path.c_str());
    return false;
  }
  // Without owners, a planted entry cannot be told from the user's own.
  if (created || trust == FolderTrust::ownerless) return true;
  auto names = entryNames(dir.get());
  if (!names) return false;
  for (const auto& name : *names) {
    struct stat entry;
    if (fstatat(dir.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return false;
    }
    if (entry.st_uid != geteuid() && !removeAt(dir.get(), name, 0)) return false;
  }
  return true;
}

bool removeDirectoryTree(const std::string& rawPath) {
  const std::string path = withoutTrailingSlashes(rawPath);
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  UniqueFd parentDir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentDir.isOpen()) return errno == ENOENT;
  struct stat st;
  if (fstatat(parentDir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  return removeAt(parentDir.get(), name, 0);
}

bool moveFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool replaceFileContents(const std::string& path, std::span<const char> data) {
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    free(real);
  }
  mode_t mode = 0644;
  struct stat old;
  bool hadFile = stat(target.c_str(), &old) == 0;
  if (hadFile) mode = old.st_mode & 07777;

  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  std::string tmpl = target + ".new-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  File tmp(fd);
  std::string tmpPath(name.data());

  // Only root may hand a file to another owner; anyone else keeps their own.
  if (hadFile) {
    int owned = fchown(fd, old.st_uid, old.st_gid);
    (void)owned;
  }
  bool ok = tmp.writeAll(data.data(), data.size()) && tmp.setMode(mode) && tmp.sync();
  ok = tmp.close() && ok;
  ok = ok && rename(tmpPath.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(tmpPath.c_str());
    return false;
  }
  // The move itself is made durable by flushing the directory; a failure
  // here leaves the new file in place, so it is not an error.
  File dirFile(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  dirFile.sync();
  return true;
}

}  // namespace os
