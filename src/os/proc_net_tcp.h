// Reader of Linux's table of TCP sockets (/proc/net/tcp and /proc/net/tcp6):
// a header line, then one socket per line with its local address and port,
// its state and the user id that owns it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "os/port_owner.h"

namespace os {

struct TcpTableRow {
  IpFamily family = IpFamily::v4;
  std::array<unsigned char, 16> address{};  // network order; IPv4 in the first four bytes
  int port = 0;
  bool listening = false;
  unsigned long long uid = 0;
};

// The rows of one table's text; nothing when any line is not such a row,
// so that no socket goes unseen. The kernel writes each address as 32-bit
// words in the byte order of the machine, which is the reader's own.
std::optional<std::vector<TcpTableRow>> parseTcpTable(std::string_view text, IpFamily family);

}  // namespace os
