// Whose server listens on a local port: the decision over the listeners a
// system shows, and Linux's socket tables read from captured text (pure,
// so on every host).
#include "os/port_owner.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "os/proc_net_tcp.h"

namespace {

using os::IpFamily;
using os::ListenerOwner;
using os::ListenerVerdict;
using os::PortListener;
using Bytes = std::array<unsigned char, 16>;

constexpr int kPort = 51038;
constexpr Bytes kV4Loopback = {127, 0, 0, 1};
constexpr Bytes kV4Any = {};
constexpr Bytes kV4Lan = {192, 168, 1, 20};
constexpr Bytes kV4OtherLoopback = {127, 0, 0, 2};
constexpr Bytes kV6Loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr Bytes kV6Any = {};
constexpr Bytes kMappedLoopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
constexpr Bytes kMappedAny = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
constexpr Bytes kV6Lan = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};

PortListener at(IpFamily f, Bytes a, ListenerOwner o, int port = kPort) {
  return PortListener{f, a, port, o};
}

TEST(PortOwner, VerdictOverTheListenersSeen) {
  const auto own = ListenerOwner::own;
  const auto stranger = ListenerOwner::stranger;
  const auto unknown = ListenerOwner::unknown;
  const auto v4 = IpFamily::v4;
  const auto v6 = IpFamily::v6;
  struct Case {
    const char* name;
    std::vector<PortListener> listeners;
    ListenerVerdict verdict;
  } cases[] = {
      {"nothing seen", {}, ListenerVerdict::unseen},
      {"own server on both loopbacks, as adb listens",
       {at(v4, kV4Loopback, own), at(v6, kV6Loopback, own)},
       ListenerVerdict::own},
      {"own on the IPv4 loopback alone", {at(v4, kV4Loopback, own)}, ListenerVerdict::own},
      {"own on every interface", {at(v4, kV4Any, own)}, ListenerVerdict::own},
      {"own on the IPv6 loopback alone", {at(v6, kV6Loopback, own)}, ListenerVerdict::own},
      {"another account's on the IPv4 loopback",
       {at(v4, kV4Loopback, stranger)},
       ListenerVerdict::stranger},
      {"another account's on every interface beside ours on loopback",
       {at(v4, kV4Loopback, own), at(v4, kV4Any, stranger)},
       ListenerVerdict::stranger},
      {"another account's on the IPv6 loopback beside ours",
       {at(v4, kV4Loopback, own), at(v6, kV6Loopback, stranger)},
       ListenerVerdict::stranger},
      {"another account's on IPv6's every interface",
       {at(v6, kV6Any, stranger)},
       ListenerVerdict::stranger},
      {"another account's on the IPv4-mapped loopback",
       {at(v4, kV4Loopback, own), at(v6, kMappedLoopback, stranger)},
       ListenerVerdict::stranger},
      {"another account's on the IPv4-mapped any",
       {at(v6, kMappedAny, stranger)},
       ListenerVerdict::stranger},
      {"an owner the system would not name",
       {at(v4, kV4Loopback, unknown)},
       ListenerVerdict::stranger},
      {"only another port's listeners",
       {at(v4, kV4Loopback, own, 5037), at(v4, kV4Loopback, stranger, 5037)},
       ListenerVerdict::unseen},
      {"another port's stranger beside ours",
       {at(v4, kV4Loopback, own), at(v4, kV4Loopback, stranger, 5037)},
       ListenerVerdict::own},
      {"strangers that a loopback connection cannot reach",
       {at(v4, kV4Loopback, own), at(v4, kV4Lan, stranger), at(v4, kV4OtherLoopback, stranger),
        at(v6, kV6Lan, unknown)},
       ListenerVerdict::own},
      {"only listeners that a loopback connection cannot reach",
       {at(v4, kV4Lan, own), at(v6, kV6Lan, own)},
       ListenerVerdict::unseen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os::judgeListeners(c.listeners, kPort), c.verdict);
  }
}

TEST(PortOwner, IPv4BytesPastTheFourthMeanNothing) {
  PortListener l = at(IpFamily::v4, kV4Loopback, ListenerOwner::stranger);
  l.address[12] = 0xff;
  const std::vector<PortListener> one = {l};
  EXPECT_EQ(os::judgeListeners(one, kPort), ListenerVerdict::stranger);
}

// Captured on Debian 12 (x86-64) in a private network namespace: uid 12345
// listening on 127.0.0.1:51038 and [::1]:51038, with a connection to it, and
// on [::]:5037; root on 0.0.0.0:40000 and on [::ffff:127.0.0.1]:51038.
const char* const kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode                                                     \n"
    "   0: 00000000:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "409896 1 000000005739275c 100 0 0 10 0                    \n"
    "   1: 0100007F:C75E 00000000:0000 0A 00000000:00000001 00:00000000 00000000 12345        0 "
    "403975 2 00000000b2f21587 100 0 0 10 0                    \n"
    "   2: 0100007F:DD7A 0100007F:C75E 01 00000000:00000000 00:00000000 00000000     0        0 "
    "409895 2 00000000d1ffbe9c 20 0 0 10 -1                    \n"
    "   3: 0100007F:C75E 0100007F:DD7A 01 00000000:00000000 00:00000000 00000000 12345        0 "
    "0 1 000000001eeab8bb 20 0 0 10 -1                         \n";
const char* const kTcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:13AD 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000 12345        0 403977 1 0000000025487e66 100 0 0 10 "
    "0\n"
    "   1: 00000000000000000000000001000000:C75E 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000 12345        0 403976 1 000000000321027b 100 0 0 10 "
    "0\n"
    "   2: 0000000000000000FFFF00000100007F:C75E 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000     0        0 415477 1 000000004bf64ac5 100 0 0 10 "
    "0\n";

struct Row {
  Bytes address;
  int port;
  bool listening;
  unsigned long long uid;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const std::vector<os::TcpTableRow>& rows) {
  std::vector<Row> out;
  for (const os::TcpTableRow& r : rows) out.push_back({r.address, r.port, r.listening, r.uid});
  return out;
}

TEST(ProcNetTcp, CapturedTablesOnThisMachinesByteOrder) {
  if (std::endian::native != std::endian::little)
    GTEST_SKIP() << "captured on a little-endian machine";
  const auto v4 = os::parseTcpTable(kTcp, IpFamily::v4);
  ASSERT_TRUE(v4);
  EXPECT_EQ(rowsOf(*v4), (std::vector<Row>{{kV4Any, 40000, true, 0},
                                           {kV4Loopback, 51038, true, 12345},
                                           {kV4Loopback, 56698, false, 0},
                                           {kV4Loopback, 51038, false, 12345}}));
  const auto v6 = os::parseTcpTable(kTcp6, IpFamily::v6);
  ASSERT_TRUE(v6);
  EXPECT_EQ(rowsOf(*v6), (std::vector<Row>{{kV6Any, 5037, true, 12345},
                                           {kV6Loopback, 51038, true, 12345},
                                           {kMappedLoopback, 51038, true, 0}}));
  for (const os::TcpTableRow& r : *v6) EXPECT_EQ(r.family, IpFamily::v6);
}

TEST(ProcNetTcp, AnythingButTheTableIsNoTable) {
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
      "inode\n";
  const std::string good =
      "   1: 0100007F:C75E 00000000:0000 0A 00000000:00000001 00:00000000 00000000 12345        0 "
      "403975 2 00000000b2f21587 100 0 0 10 0\n";
  struct Case {
    const char* name;
    std::string text;
    bool table;
  } cases[] = {
      {"header alone", header, true},
      {"header and a row, no final line feed", header + good.substr(0, good.size() - 1), true},
      {"empty text", "", false},
      {"no header", good, false},
      {"a row cut short", header + good.substr(0, 60) + "\n", false},
      {"an IPv6 address in the IPv4 table",
       header + "   0: 00000000000000000000000001000000:C75E 00000000:0000 0A 00000000:00000000 "
                "00:00000000 00000000 0 0 1 1 0 100 0 0 10 0\n",
       false},
      {"a port that is not hex",
       header + "   0: 0100007F:C7XE 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 "
                "1 1 0 100 0 0 10 0\n",
       false},
      {"a negative uid",
       header + "   0: 0100007F:C75E 00000000:0000 0A 00000000:00000000 00:00000000 00000000 -1 "
                "0 1 1 0 100 0 0 10 0\n",
       false},
      {"a good row after a bad one", header + "garbage\n" + good, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os::parseTcpTable(c.text, IpFamily::v4).has_value(), c.table);
  }
}

}  // namespace
