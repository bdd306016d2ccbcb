// Windows: the system's tables of listening TCP sockets name each one's
// process. A listener is own when that process runs the server's
// executable itself, the file the program started; a process this user may
// not look into, or one that names no file, is unknown.
//
// Wine names no process (0): its sockets are held by its server, which is
// no Windows process. Wine runs on Linux, whose table of sockets (through
// Wine's drive for the root folder) names each socket's user: there a
// listener is own when it is the user Wine runs as.
#include <cstring>
#include <sstream>
#include <vector>

#include "os/files.h"
#include "os/port_owner.h"
#include "os/proc_net_tcp.h"
#include "os/windows/system_dlls.h"
#include "os/windows/wide.h"

namespace os {

namespace {

// Volume and file index: the same file however its path is spelled (case,
// short names, links).
std::optional<BY_HANDLE_FILE_INFORMATION> identityOf(const std::wstring& path) {
  win::Handle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || !GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return info;
}

ListenerOwner ownerOf(DWORD pid, const std::optional<BY_HANDLE_FILE_INFORMATION>& server) {
  if (!server) return ListenerOwner::unknown;
  win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return ListenerOwner::unknown;
  std::vector<wchar_t> image(32768);
  DWORD size = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, image.data(), &size))
    return ListenerOwner::unknown;
  const std::optional<BY_HANDLE_FILE_INFORMATION> found =
      identityOf(std::wstring(image.data(), size));
  if (!found) return ListenerOwner::unknown;
  const bool same = found->dwVolumeSerialNumber == server->dwVolumeSerialNumber &&
                    found->nFileIndexHigh == server->nFileIndexHigh &&
                    found->nFileIndexLow == server->nFileIndexLow;
  return same ? ListenerOwner::own : ListenerOwner::stranger;
}

// One family's table, asked again while it grows between the calls.
template <class Table>
DWORD readTable(const win::IpHelper& ip, ULONG family, std::vector<unsigned char>* buf) {
  DWORD size = sizeof(Table);
  DWORD rc = ERROR_INSUFFICIENT_BUFFER;
  for (int attempt = 0; attempt < 8 && rc == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buf->assign(size, 0);
    rc = ip.GetExtendedTcpTable(buf->data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
  }
  return rc;
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::optional<std::string> hostFile(const std::string& path) {
  File f = File::openRead(path);
  if (!f.isOpen()) return std::nullopt;
  std::string text;
  char buf[65536];
  for (long long n; (n = f.read(buf, sizeof buf)) != 0;) {
    if (n < 0) return std::nullopt;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// The effective user id of the Linux process that Wine runs this program in.
std::optional<unsigned long long> hostUser() {
  const std::optional<std::string> status = hostFile("Z:\\proc\\self\\status");
  if (!status) return std::nullopt;
  std::istringstream in(*status);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    unsigned long long real = 0, effective = 0;
    if (fields >> name && name == "Uid:" && fields >> real >> effective) return effective;
  }
  return std::nullopt;
}

// The owner of a listener as the Linux beneath Wine shows it.
ListenerOwner hostOwner(const PortListener& l) {
  static const std::optional<unsigned long long> self = hostUser();
  const bool v4 = l.family == IpFamily::v4;
  const std::optional<std::string> text =
      hostFile(v4 ? "Z:\\proc\\net\\tcp" : "Z:\\proc\\net\\tcp6");
  if (!self || !text) return ListenerOwner::unknown;
  const std::optional<std::vector<TcpTableRow>> rows = parseTcpTable(*text, l.family);
  if (!rows) return ListenerOwner::unknown;
  for (const TcpTableRow& r : *rows) {
    if (!r.listening || r.port != l.port ||
        std::memcmp(r.address.data(), l.address.data(), v4 ? 4 : 16) != 0)
      continue;
    return r.uid == *self ? ListenerOwner::own : ListenerOwner::stranger;
  }
  return ListenerOwner::unknown;
}

PortListener judged(PortListener l, DWORD pid,
                    const std::optional<BY_HANDLE_FILE_INFORMATION>& server) {
  static const bool wine = underWine();
  if (pid != 0)
    l.owner = ownerOf(pid, server);
  else if (wine)
    l.owner = hostOwner(l);
  return l;
}

int portOf(DWORD networkOrder) {
  return ntohs(static_cast<u_short>(networkOrder & 0xffff));
}

}  // namespace

std::optional<std::vector<PortListener>> portListeners(int port, const std::string& serverPath,
                                                       std::string* error) {
  const win::IpHelper* ip = win::ipHelper();
  if (!ip) {
    if (error) *error = "iphlpapi.dll from System32 could not be loaded";
    return std::nullopt;
  }
  const std::optional<BY_HANDLE_FILE_INFORMATION> server = identityOf(win::widen(serverPath));
  std::vector<PortListener> out;
  std::vector<unsigned char> buf;

  DWORD rc = readTable<MIB_TCPTABLE_OWNER_PID>(*ip, AF_INET, &buf);
  if (rc != NO_ERROR) {
    if (error) *error = win::errorText("GetExtendedTcpTable (IPv4)", rc);
    return std::nullopt;
  }
  const auto* v4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buf.data());
  for (DWORD i = 0; i < v4->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = v4->table[i];
    if (row.dwState != MIB_TCP_STATE_LISTEN || portOf(row.dwLocalPort) != port) continue;
    PortListener l{IpFamily::v4, {}, port, ListenerOwner::unknown};
    std::memcpy(l.address.data(), &row.dwLocalAddr, 4);  // network order as it is
    out.push_back(judged(l, row.dwOwningPid, server));
  }

  // A system without IPv6 has no such table to give.
  rc = readTable<MIB_TCP6TABLE_OWNER_PID>(*ip, AF_INET6, &buf);
  if (rc != NO_ERROR && rc != ERROR_NOT_SUPPORTED) {
    if (error) *error = win::errorText("GetExtendedTcpTable (IPv6)", rc);
    return std::nullopt;
  }
  if (rc == NO_ERROR) {
    const auto* v6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(buf.data());
    for (DWORD i = 0; i < v6->dwNumEntries; ++i) {
      const MIB_TCP6ROW_OWNER_PID& row = v6->table[i];
      if (row.dwState != MIB_TCP_STATE_LISTEN || portOf(row.dwLocalPort) != port) continue;
      PortListener l{IpFamily::v6, {}, port, ListenerOwner::unknown};
      std::memcpy(l.address.data(), row.ucLocalAddr, 16);
      out.push_back(judged(l, row.dwOwningPid, server));
    }
  }
  return out;
}

}  // namespace os
