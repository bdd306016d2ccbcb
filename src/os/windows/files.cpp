#include "os/files.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "os/secure_random.h"
#include "os/windows/owned_tree.h"
#include "os/windows/wide.h"
#include "os/windows/write_beside.h"

namespace os {

namespace {

// The header keeps an int: 64-bit Windows kernel handles carry 32
// significant bits and may be truncated and sign-extended (documented for
// 32/64-bit interop), so a handle fits the same field as a descriptor.
HANDLE handleOf(int fd) {
  return LongToHandle(fd);
}

int fdOf(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return -1;
  return static_cast<int>(HandleToLong(h));
}

// Shared so that another reader, or the mover of a running tool, is not
// locked out by our reading.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void setErrnoFrom(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

File File::openRead(const std::string& path) {
  return File(fdOf(CreateFileW(win::widen(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

File File::createTruncate(const std::string& path, unsigned) {
  // Windows has no permission bits; the new file takes its folder's ACL.
  return File(
      fdOf(CreateFileW(win::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

File File::createExclusive(const std::string& path, unsigned) {
  // CREATE_NEW fails on anything at the name, a dangling link included, and
  // nothing there is followed; the new file takes the owner-only ACL of the
  // private folder it is made in.
  return File(fdOf(CreateFileW(win::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
}

long long File::read(void* buf, size_t len) {
  DWORD want = len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len);
  DWORD got = 0;
  if (!ReadFile(handleOf(fd_), buf, want, &got, nullptr)) {
    // A pipe whose writer is gone ends like a file.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return got;
}

bool File::writeAll(const void* buf, size_t len) {
  const char* p = static_cast<const char*>(buf);
  while (len > 0) {
    DWORD chunk = len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len);
    DWORD done = 0;
    if (!WriteFile(handleOf(fd_), p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    len -= done;
  }
  return true;
}

std::optional<uint64_t> File::size() const {
  LARGE_INTEGER sz;
  if (fd_ < 0 || !GetFileSizeEx(handleOf(fd_), &sz)) return std::nullopt;
  return static_cast<uint64_t>(sz.QuadPart);
}

bool File::rewind() {
  LARGE_INTEGER zero{};
  return fd_ >= 0 && SetFilePointerEx(handleOf(fd_), zero, nullptr, FILE_BEGIN);
}

File File::reopenForReading(const std::string& path) const {
  BY_HANDLE_FILE_INFORMATION mine{};
  if (fd_ < 0 || !GetFileInformationByHandle(handleOf(fd_), &mine)) return File();
  File other(fdOf(CreateFileW(win::widen(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!other.isOpen() || !GetFileInformationByHandle(handleOf(other.fd_), &info) ||
      info.dwVolumeSerialNumber != mine.dwVolumeSerialNumber ||
      info.nFileIndexHigh != mine.nFileIndexHigh || info.nFileIndexLow != mine.nFileIndexLow)
    return File();
  return other;
}

bool File::setMode(unsigned) {
  // Access is the folder's ACL (see makeDirectory); there are no bits to set.
  return fd_ >= 0;
}

bool File::sync() {
  return fd_ >= 0 && FlushFileBuffers(handleOf(fd_));
}

bool File::close() {
  if (fd_ < 0) return true;
  int fd = std::exchange(fd_, -1);
  return CloseHandle(handleOf(fd)) != 0;
}

bool pathExists(const std::string& path) {
  return GetFileAttributesW(win::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<uint64_t> fileSize(const std::string& path) {
  File f = File::openRead(path);
  if (!f.isOpen()) {
    setErrnoFrom(GetLastError());
    return std::nullopt;
  }
  auto sz = f.size();
  if (!sz) setErrnoFrom(GetLastError());
  return sz;
}

bool makeDirectory(const std::string& path, unsigned mode) {
  // Owner-only folders (mode without group or other bits) get an ACL of
  // their own that only the current user appears in, as 0700 does on POSIX;
  // others inherit their parent's.
  if ((mode & 077) == 0) return win::makeOwnerOnlyDirectory(path);
  return CreateDirectoryW(win::widen(path).c_str(), nullptr) != 0;
}

bool removeFile(const std::string& path) {
  return DeleteFileW(win::widen(path).c_str()) != 0;
}

bool removeEntryIfPresent(const std::string& path) {
  return win::removeEntry(path);
}

bool preparePrivateDirectory(const std::string& path) {
  return win::preparePrivateFolder(path);
}

bool removeDirectoryTree(const std::string& path) {
  return win::removeFolderTree(path);
}

bool moveFile(const std::string& from, const std::string& to) {
  return MoveFileExW(win::widen(from).c_str(), win::widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool replaceFileContents(const std::string& path, std::span<const char> data) {
  // A link at the path is followed to the file it names, whose folder then
  // holds the new file so that the final move stays on one volume.
  std::string target = path;
  {
    win::Handle h(CreateFileW(win::widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.valid()) {
      std::vector<wchar_t> buf(32768);
      DWORD n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n > 0 && n < buf.size()) target = win::narrow(std::wstring_view(buf.data(), n));
    }
  }
  auto tmpPath = win::writeNewBeside(target, data);
  if (!tmpPath) return false;
  const std::wstring wtmp = win::widen(*tmpPath);
  if (!MoveFileExW(wtmp.c_str(), win::widen(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(wtmp.c_str());
    return false;
  }
  return true;
}

namespace win {

std::optional<std::string> writeNewBeside(const std::string& target, std::span<const char> bytes) {
  unsigned char tag[8];
  if (!secureRandomBytes(tag, sizeof tag)) return std::nullopt;
  std::string path = target + ".new-";
  for (unsigned char b : tag) {
    path += "0123456789abcdef"[b >> 4];
    path += "0123456789abcdef"[b & 15];
  }
  const std::wstring wpath = widen(path);
  // CREATE_NEW fails on anything already at the name.
  File f(fdOf(CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!f.isOpen()) return std::nullopt;
  bool ok = f.writeAll(bytes.data(), bytes.size()) && f.sync();
  ok = f.close() && ok;
  if (!ok) {
    DeleteFileW(wpath.c_str());
    return std::nullopt;
  }
  return path;
}

}  // namespace win

}  // namespace os
