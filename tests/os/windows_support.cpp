#include "windows_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/windows/wide.h"

namespace vmxtest {

using os::win::narrow;
using os::win::widen;

std::string programFolder() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  std::wstring p(buf, n);
  return narrow(p.substr(0, p.rfind(L'\\') + 1));
}

UserFolder::UserFolder() {
  wchar_t tmp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
  top_ = narrow(std::wstring(tmp, n)) + "Пётр Иванов " + std::to_string(GetCurrentProcessId()) +
         "-" + std::to_string(GetTickCount64());
  path_ = top_ + "\\Загрузки\\";
  std::filesystem::create_directories(std::filesystem::path(widen(path_)));
}

UserFolder::~UserFolder() {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(widen(top_)), ec);
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(std::filesystem::path(widen(path)), std::ios::binary);
  f << bytes;
  return static_cast<bool>(f);
}

std::string readFile(const std::string& path) {
  std::ifstream f(std::filesystem::path(widen(path)), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace vmxtest
