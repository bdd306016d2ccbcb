#include "os/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace os {

File::~File() {
  close();
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File File::openRead(const std::string& path) {
  return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::createTruncate(const std::string& path, unsigned mode) {
  return File(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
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

bool File::setMode(unsigned mode) {
  return fd_ >= 0 && fchmod(fd_, mode) == 0;
}

bool File::sync() {
  return fd_ >= 0 && fsync(fd_) == 0;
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

bool moveFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  File f = File::openRead(path);
  if (!f.isOpen()) return std::nullopt;
  std::string out;
  if (auto sz = f.size()) out.reserve(*sz);
  std::vector<char> buf(64 * 1024);
  for (;;) {
    long long n = f.read(buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf.data(), static_cast<size_t>(n));
  }
  return out;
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
