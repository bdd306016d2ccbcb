// Temporary folders, whole-file helpers and a child-process guard for the
// upkeep tests.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vmxtest {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
unsigned fileMode(const std::string& path);
std::vector<std::string> listDir(const std::string& path);
std::string randomBytes(size_t n, unsigned seed);
// First word of `md5sum <path>`.
std::string md5sumOf(const std::string& path);

// A child process, ended with SIGTERM (then SIGKILL) and reaped at the end.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // False once it has ended (it is then reaped).
  bool alive();

 private:
  pid_t pid_ = -1;
};

// Runs `work` on a thread of its own with a stack of `stackSize` bytes, as
// macOS gives a secondary thread 512 KiB, and returns the most of that stack
// it ever used (the thread's own records at its top included).
size_t stackUsedBy(const std::function<void()>& work, size_t stackSize = 512 * 1024);

}  // namespace vmxtest
