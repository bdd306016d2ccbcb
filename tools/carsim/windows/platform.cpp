#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "os/self_path.h"
#include "os/windows/command_line.h"
#include "os/windows/inherit_list.h"
#include "os/windows/wide.h"
#include "platform.h"

namespace carsim::sys {

namespace {

std::atomic<bool> gStopRequested{false};

void startWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  });
}

SOCKET sockOf(Sock s) {
  return static_cast<SOCKET>(s);
}

// Sockets are not inherited: the detached server must not keep a client's
// connection (or the starter's) open.
SOCKET newSocket(int family) {
  startWinsock();
  return WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

BOOL WINAPI onConsoleEvent(DWORD) {
  gStopRequested = true;
  return TRUE;
}

constexpr const char* kDetachedCommand = "server-detached";

}  // namespace

Sock listenLoopback(bool v6, int port, std::string* error) {
  int family = v6 ? AF_INET6 : AF_INET;
  SOCKET fd = newSocket(family);
  if (fd == INVALID_SOCKET) {
    *error = "socket: error " + std::to_string(WSAGetLastError());
    return kNoSock;
  }
  // Windows lets a second listener share a port with SO_REUSEADDR; this
  // one keeps it for itself.
  BOOL one = TRUE;
  setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  int rc;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    DWORD only = 1;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<u_short>(port));
    a.sin6_addr = in6addr_loopback;
    rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || listen(fd, 64) != 0) {
    *error =
        "listen on port " + std::to_string(port) + ": error " + std::to_string(WSAGetLastError());
    closesocket(fd);
    return kNoSock;
  }
  return static_cast<Sock>(fd);
}

Sock acceptAny(const Sock* listeners, size_t n, int timeoutMs) {
  WSAPOLLFD p[2];
  ULONG count = 0;
  for (size_t i = 0; i < n && count < 2; ++i) {
    if (listeners[i] != kNoSock) p[count++] = WSAPOLLFD{sockOf(listeners[i]), POLLRDNORM, 0};
  }
  if (WSAPoll(p, count, timeoutMs) <= 0) return kNoSock;
  for (ULONG i = 0; i < count; ++i) {
    if (!(p[i].revents & POLLRDNORM)) continue;
    SOCKET c = accept(p[i].fd, nullptr, nullptr);
    if (c == INVALID_SOCKET) continue;
    SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
    return static_cast<Sock>(c);
  }
  return kNoSock;
}

Sock connectLoopback(int port) {
  SOCKET fd = newSocket(AF_INET);
  if (fd == INVALID_SOCKET) return kNoSock;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(fd);
    return kNoSock;
  }
  return static_cast<Sock>(fd);
}

void setReceiveTimeout(Sock s, int seconds) {
  DWORD ms = static_cast<DWORD>(seconds) * 1000;
  setsockopt(sockOf(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

bool sendAll(Sock s, const char* p, size_t n) {
  while (n > 0) {
    int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
    int w = send(sockOf(s), p, chunk, 0);
    if (w == SOCKET_ERROR) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

long recvSome(Sock s, char* buf, size_t max) {
  int chunk = max > (1u << 30) ? (1 << 30) : static_cast<int>(max);
  return recv(sockOf(s), buf, chunk, 0);
}

void closeSock(Sock s) {
  closesocket(sockOf(s));
}

void closeWithReset(Sock s) {
  linger l{1, 0};
  setsockopt(sockOf(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  closesocket(sockOf(s));
}

void watchStopRequests() {
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopRequested() {
  return gStopRequested;
}

long processId() {
  return static_cast<long>(GetCurrentProcessId());
}

AppendLog::AppendLog(const std::string& path) {
  // Appends of one WriteFile each land whole at the end, as O_APPEND does.
  HANDLE h = CreateFileW(os::win::widen(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(h);
}

AppendLog::~AppendLog() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void AppendLog::writeLine(const std::string& line) {
  if (handle_ == -1) return;
  DWORD done = 0;
  WriteFile(reinterpret_cast<HANDLE>(handle_), line.data(), static_cast<DWORD>(line.size()), &done,
            nullptr);
}

// The server is this program again, started detached with only a pipe to
// say whether it listens and the null device: it holds none of the
// starter's handles, so whoever collects the starter's output sees its end
// as soon as the starter exits.
DetachedStart startDetached(int port, const ServerMaker&) {
  const std::optional<std::string> self = os::selfExecutablePath();
  if (!self) return {false, "cannot find this program: error " + std::to_string(GetLastError())};
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE rawRead = nullptr, rawWrite = nullptr;
  if (!CreatePipe(&rawRead, &rawWrite, &inheritable, 0))
    return {false, "pipe: error " + std::to_string(GetLastError())};
  os::win::Handle readEnd(rawRead), writeEnd(rawWrite);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  os::win::Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  0, nullptr));

  os::win::InheritList inherit{writeEnd.get(), nul.get()};
  if (!inherit.ok())
    return {false, "cannot prepare the server start: error " + std::to_string(GetLastError())};
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = nul.get();
  si.StartupInfo.hStdOutput = writeEnd.get();
  si.StartupInfo.hStdError = nul.get();
  si.lpAttributeList = inherit.get();

  const std::wstring program = os::win::widen(*self);
  std::wstring line = os::win::buildCommandLine(
      program, {L"-P", std::to_wstring(port), os::win::widen(kDetachedCommand)});
  PROCESS_INFORMATION pi{};
  BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &si.StartupInfo, &pi);
  if (!started) return {false, "cannot start the server: error " + std::to_string(GetLastError())};
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  writeEnd.reset();

  std::string msg;
  char buf[512];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0) msg.append(buf, got);
  return {true, msg};
}

bool runDetachedIfAsked(int argc, char** argv, const ServerMaker& make, int* exitCode) {
  if (argc != 4 || std::strcmp(argv[1], "-P") != 0 || std::strcmp(argv[3], kDetachedCommand) != 0)
    return false;
  int port = std::atoi(argv[2]);
  std::string error;
  auto server = make(port, &error);
  std::string msg = server ? "OK" : error;
  DWORD done = 0;
  HANDLE ready = GetStdHandle(STD_OUTPUT_HANDLE);
  WriteFile(ready, msg.data(), static_cast<DWORD>(msg.size()), &done, nullptr);
  // The starter reads until this end closes: stdout moves to the null device.
  int nulFd = _open("NUL", _O_WRONLY);
  if (nulFd >= 0) {
    _dup2(nulFd, 1);
    _close(nulFd);
  }
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  if (!server) {
    *exitCode = 1;
    return true;
  }
  server->run();
  server.reset();
  *exitCode = 0;
  return true;
}

}  // namespace carsim::sys
