#include "os/proc_net_tcp.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace os {

namespace {

constexpr unsigned kListenState = 0x0A;  // the kernel's TCP_LISTEN

// The whole text as a number of that base, digits alone.
std::optional<unsigned long long> numberOf(std::string_view text, int base) {
  unsigned long long v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v, base);
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::optional<unsigned long long> hexValue(std::string_view text) {
  return numberOf(text, 16);
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// "0100007F:C75E" (IPv4) or 32 hex digits, ':' and the port (IPv6).
bool parseEndpoint(std::string_view text, IpFamily family, TcpTableRow* row) {
  const size_t words = family == IpFamily::v4 ? 1 : 4;
  if (text.size() != words * 8 + 5 || text[words * 8] != ':') return false;
  for (size_t w = 0; w < words; ++w) {
    const std::optional<unsigned long long> word = hexValue(text.substr(w * 8, 8));
    if (!word) return false;
    const auto v = static_cast<uint32_t>(*word);
    std::memcpy(row->address.data() + w * 4, &v, 4);  // back to the bytes it was printed from
  }
  const std::optional<unsigned long long> port = hexValue(text.substr(words * 8 + 1, 4));
  if (!port) return false;
  row->port = static_cast<int>(*port);
  return true;
}

std::optional<TcpTableRow> parseRow(std::string_view line, IpFamily family) {
  // sl, local, remote, state, tx:rx, tr:when, retransmits, uid, ...
  const std::vector<std::string_view> f = fieldsOf(line);
  if (f.size() < 10 || f[0].empty() || f[0].back() != ':') return std::nullopt;
  TcpTableRow row;
  row.family = family;
  TcpTableRow remote;
  if (!parseEndpoint(f[1], family, &row) || !parseEndpoint(f[2], family, &remote))
    return std::nullopt;
  const std::optional<unsigned long long> state = f[3].size() == 2 ? hexValue(f[3]) : std::nullopt;
  if (!state) return std::nullopt;
  row.listening = *state == kListenState;
  const std::optional<unsigned long long> uid = numberOf(f[7], 10);
  if (!uid) return std::nullopt;
  row.uid = *uid;
  return row;
}

}  // namespace

std::optional<std::vector<TcpTableRow>> parseTcpTable(std::string_view text, IpFamily family) {
  std::vector<TcpTableRow> rows;
  bool header = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (header) {
      if (line.find("local_address") == std::string_view::npos) return std::nullopt;
      header = false;
      continue;
    }
    if (fieldsOf(line).empty()) continue;
    std::optional<TcpTableRow> row = parseRow(line, family);
    if (!row) return std::nullopt;
    rows.push_back(*row);
  }
  if (header) return std::nullopt;  // not even the header: not the table
  return rows;
}

}  // namespace os
