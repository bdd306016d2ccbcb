#include "windows_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vmxtest {

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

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
