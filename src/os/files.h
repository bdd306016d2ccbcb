// Files and directories with permission bits, as the upkeep stages need
// them: every failure is a false/empty result, never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace os {

// One open file; closed when it goes out of scope.
class File {
 public:
  File() = default;
  // Takes ownership of an open descriptor.
  explicit File(int fd) : fd_(fd) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static File openRead(const std::string& path);
  // Created when missing, truncated when present; `mode` before the umask.
  static File createTruncate(const std::string& path, unsigned mode);
  // A new file that nobody else can have prepared: fails when anything,
  // even a dangling symbolic link, is already at `path`. Read and write
  // access, permission bits `mode` as setMode gives them (a file that
  // others could write, beside a program they could not replace, is a
  // failure).
  static File createExclusive(const std::string& path, unsigned mode);

  bool isOpen() const { return fd_ >= 0; }
  // Bytes read (0 at the end), or -1 on a read error.
  long long read(void* buf, size_t len);
  // Everything from the current position to the end.
  std::optional<std::string> readRest();
  bool writeAll(const void* buf, size_t len);
  std::optional<uint64_t> size() const;
  // Back to the first byte, for reading what was written through this
  // same handle rather than whatever the path names by now.
  bool rewind();
  // This same file opened once more by `path`, for reading from its first
  // byte; nothing when the path names another file by now. FAT through
  // FUSE shows what a handle wrote to other handles only, not to itself.
  File reopenForReading(const std::string& path) const;
  // Permission bits `mode`; where the file system keeps none of its own
  // (FAT, exFAT), the bits it reports are accepted unless they let group or
  // others write where `mode` does not while nobody else may replace the
  // running program (os/folder_trust.h).
  bool setMode(unsigned mode);
  bool sync();
  // Closes now; false when the system reports an error on close.
  bool close();

 private:
  int fd_ = -1;
};

bool pathExists(const std::string& path);
// Opens the file and reads its size; on failure errno says why.
std::optional<uint64_t> fileSize(const std::string& path);
bool makeDirectory(const std::string& path, unsigned mode);
bool removeFile(const std::string& path);
// Removes whatever entry is at `path` (a symbolic link itself, never what it
// names; not a directory). True when nothing is there afterwards.
bool removeEntryIfPresent(const std::string& path);

// Makes `path` a directory that nobody else can change unless they can
// replace the running program as well (os/folder_trust.h): created with
// mode 0700, or, when something is there already, accepted only if it is a
// real directory (not a link) owned by the running user (or on a volume
// that keeps no owners); its mode is then set to 0700 and every entry in it
// that belongs to someone else is removed, since such an entry may have
// been planted while it was open to others. A file system without modes of
// its own may leave it open to others: accepted only where they may
// replace the program too. False when it cannot be made so.
bool preparePrivateDirectory(const std::string& path);

// Removes the directory at `path` (a trailing "/" allowed) with everything in
// it, without following any symbolic link: a link at `path` or inside is
// never followed, so nothing outside that directory is touched. False when
// `path` is not a real directory or something could not be removed; a path
// where nothing is counts as removed.
bool removeDirectoryTree(const std::string& path);
// Replaces a file already at `to`.
bool moveFile(const std::string& from, const std::string& to);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

// Puts `data` at `path` so that the path holds either its old file, whole, or
// exactly the new bytes: a new file in the same directory, flushed to disk,
// then moved over the old one. A symbolic link is followed to the file it
// names. The old file's permission bits (and, where allowed, its owner) are
// kept where the file system keeps them (as File::setMode); a new path gets
// 0644. Nothing is left behind on failure.
bool replaceFileContents(const std::string& path, std::span<const char> data);

}  // namespace os
