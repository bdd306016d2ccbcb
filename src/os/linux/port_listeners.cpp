// Linux: the kernel's tables of TCP sockets, in this process's network
// namespace, name the user id of every socket. A listener is own when it is
// this process's effective user's, the user the server it starts runs as.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "os/port_owner.h"
#include "os/proc_net_tcp.h"

namespace os {

namespace {

std::optional<std::string> tableText(const char* path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = std::string(path) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = std::string(path) + ": read failed";
    return std::nullopt;
  }
  return text.str();
}

}  // namespace

std::optional<std::vector<PortListener>> portListeners(int port, const std::string&,
                                                       std::string* error) {
  struct Table {
    const char* path;
    IpFamily family;
    bool optional;  // a system without IPv6 has no such table
  } tables[] = {{"/proc/net/tcp", IpFamily::v4, false}, {"/proc/net/tcp6", IpFamily::v6, true}};
  const auto self = static_cast<unsigned long long>(::geteuid());
  std::vector<PortListener> out;
  for (const Table& t : tables) {
    if (t.optional && ::access(t.path, F_OK) != 0 && errno == ENOENT) continue;
    const std::optional<std::string> text = tableText(t.path, error);
    if (!text) return std::nullopt;
    const std::optional<std::vector<TcpTableRow>> rows = parseTcpTable(*text, t.family);
    if (!rows) {
      if (error) *error = std::string(t.path) + ": not a table of sockets";
      return std::nullopt;
    }
    for (const TcpTableRow& r : *rows) {
      if (!r.listening || r.port != port) continue;
      out.push_back(PortListener{r.family, r.address, r.port,
                                 r.uid == self ? ListenerOwner::own : ListenerOwner::stranger});
    }
  }
  return out;
}

}  // namespace os
