#include "os/windows/winsock.h"

#include <mutex>

#include "os/windows/wide.h"

namespace os::win {

bool startWinsock(std::string* error) {
  static std::once_flag once;
  static int rc = 0;
  std::call_once(once, [] {
    WSADATA data;
    rc = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (rc != 0 && error) *error = errorText("WSAStartup", static_cast<DWORD>(rc));
  return rc == 0;
}

SOCKET newSocket(int family, int type, int protocol) {
  // Not inherited: a helper process started meanwhile must not keep the
  // connection open after we close it.
  return WSASocketW(family, type, protocol, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

std::string wsaText(const std::string& what) {
  return errorText(what, static_cast<DWORD>(WSAGetLastError()));
}

}  // namespace os::win
