// Folders and paths for the Windows tests: a scratch folder whose path has
// Cyrillic letters and blanks, as a user's downloads folder may.
#pragma once

#include <windows.h>

#include <string>

namespace vmxtest {

// The folder of the running test program, with a trailing backslash.
std::string programFolder();

// "<temp>\Пётр Иванов <n>\Загрузки\", made on construction; the whole
// "Пётр Иванов <n>" tree is removed on destruction.
class UserFolder {
 public:
  UserFolder();
  ~UserFolder();
  UserFolder(const UserFolder&) = delete;
  UserFolder& operator=(const UserFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string top_;
  std::string path_;
};

bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace vmxtest
