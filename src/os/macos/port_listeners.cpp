// macOS: the system shows a process's sockets only to its own user (and to
// root), so the listeners seen are those among this user's own processes,
// each own; another account's listener is never among them.
#include <libproc.h>
#include <netinet/in.h>
#include <sys/proc_info.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "os/port_owner.h"

namespace os {

namespace {

// What the call fills, asked again while it grows between the calls; its
// size hint when given no room is a guess that may already be short.
template <class Entry, class Call>
std::optional<std::vector<Entry>> listOf(Call call) {
  int bytes = call(nullptr, 0);
  for (int attempt = 0; bytes >= 0 && attempt < 8; ++attempt) {
    std::vector<Entry> entries(static_cast<size_t>(bytes) / sizeof(Entry) + 64);
    const int room = static_cast<int>(entries.size() * sizeof(Entry));
    bytes = call(entries.data(), room);
    if (bytes < 0) break;
    if (bytes < room) {
      entries.resize(static_cast<size_t>(bytes) / sizeof(Entry));
      return entries;
    }
    bytes = room * 2;
  }
  return std::nullopt;
}

void addListener(const socket_fdinfo& info, int port, std::vector<PortListener>* out) {
  const socket_info& s = info.psi;
  if (s.soi_kind != SOCKINFO_TCP) return;
  const tcp_sockinfo& tcp = s.soi_proto.pri_tcp;
  const in_sockinfo& in = tcp.tcpsi_ini;
  if (tcp.tcpsi_state != TSI_S_LISTEN || ntohs(static_cast<uint16_t>(in.insi_lport)) != port)
    return;
  PortListener l;
  l.port = port;
  l.owner = ListenerOwner::own;
  if (in.insi_vflag & INI_IPV6) {
    l.family = IpFamily::v6;
    std::memcpy(l.address.data(), &in.insi_laddr.ina_6, 16);
  } else {
    l.family = IpFamily::v4;
    std::memcpy(l.address.data(), &in.insi_laddr.ina_46.i46a_addr4, 4);
  }
  out->push_back(l);
}

}  // namespace

std::optional<std::vector<PortListener>> portListeners(int port, const std::string&,
                                                       std::string* error) {
  const uid_t self = ::geteuid();
  const std::optional<std::vector<pid_t>> pids = listOf<pid_t>(
      [self](void* buf, int size) { return proc_listpids(PROC_UID_ONLY, self, buf, size); });
  if (!pids) {
    if (error) *error = std::string("proc_listpids: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<PortListener> out;
  for (const pid_t pid : *pids) {
    if (pid <= 0) continue;
    // A process that ended meanwhile has nothing left to listen with.
    const std::optional<std::vector<proc_fdinfo>> fds = listOf<proc_fdinfo>(
        [pid](void* buf, int size) { return proc_pidinfo(pid, PROC_PIDLISTFDS, 0, buf, size); });
    if (!fds) continue;
    for (const proc_fdinfo& fd : *fds) {
      if (fd.proc_fdtype != PROX_FDTYPE_SOCKET) continue;
      socket_fdinfo info{};
      if (proc_pidfdinfo(pid, fd.proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) !=
          static_cast<int>(sizeof info))
        continue;
      addListener(info, port, &out);
    }
  }
  return out;
}

}  // namespace os
