// The WinHTTP client against the real loopback update server (started by
// windows_client_run.sh, which also makes the test CA one the system
// trusts): verification, redirects, limits and the answer's parts.
#include "https/client.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "https/windows/proxy_access.h"
#include "https/windows/redirect_target.h"
// After windows.h, which the line above brings.
#include <winhttp.h>

#include "shared/clock.h"

namespace {

using namespace std::chrono_literals;

// Ports from the runner: files (trusted CA), files (unknown CA), redirect,
// hang, cut, files with 60 and with 70 KiB of headers, silent, trickle
// (a byte a second), 70 KiB of lines that begin "HTTP/", a 103 and the
// answer with 40 KiB each, a redirect and the answer with 40 KiB each, a
// redirect to plain http.
enum Server {
  kFiles,
  kRogue,
  kRedirect,
  kHang,
  kCut,
  kHeaders60k,
  kHeaders70k,
  kSilent,
  kTrickle,
  kHttpLines70k,
  kInterim40k,
  kRedirect40k,
  kRedirectHttp
};

// By name: Wine's WinHTTP matches the certificate's DNS names only, not its
// IP address entry (Windows matches both).
std::string url(Server s, const std::string& path, const char* host = "localhost") {
  const char* base = std::getenv("VMX_TEST_HTTPS_PORT");
  int port = (base ? std::atoi(base) : 18443) + s;
  return std::string("https://") + host + ":" + std::to_string(port) + path;
}

std::string expectedBig() {
  std::string s(700000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 7 % 251);
  return s;
}

struct Fetched {
  https::Response response;
  std::string body;
  int heads = 0;
  std::chrono::milliseconds took{0};
};

Fetched fetch(const std::string& address, std::chrono::milliseconds timeout = 10s) {
  Fetched f;
  https::Request req;
  req.url = address;
  req.timeout = timeout;
  req.onHead = [&](const https::Response&) {
    ++f.heads;
    return true;
  };
  req.onBody = [&](std::string_view piece) {
    f.body.append(piece);
    return true;
  };
  auto start = std::chrono::steady_clock::now();
  f.response = https::get(req);
  f.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  return f;
}

TEST(WinHttpClient, TrustedServerAnswersWithStatusHeadersAndBody) {
  Fetched small = fetch(url(kFiles, "/installer/hello.txt"));
  EXPECT_TRUE(small.response.responded) << small.response.error;
  EXPECT_TRUE(small.response.complete);
  EXPECT_EQ(small.response.status, 200);
  EXPECT_EQ(small.body, "hello from the loopback server\n");
  EXPECT_EQ(small.heads, 1);
  EXPECT_EQ(small.response.header("content-length"), "31");

  // Many pieces, in order.
  Fetched big = fetch(url(kFiles, "/installer/big.bin"));
  EXPECT_TRUE(big.response.complete) << big.response.error;
  EXPECT_TRUE(big.body == expectedBig());

  // An error page is an answer, with its status.
  Fetched missing = fetch(url(kFiles, "/installer/none"));
  EXPECT_TRUE(missing.response.responded);
  EXPECT_EQ(missing.response.status, 404);

  https::Response head = https::head(url(kFiles, "/installer/big.bin"));
  EXPECT_TRUE(head.responded) << head.error;
  EXPECT_TRUE(head.complete);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), "700000");
}

TEST(WinHttpClient, RedirectsAreFollowedAndOnlyTheLastAnswerCounts) {
  Fetched f = fetch(url(kRedirect, "/installer/hello.txt"));
  EXPECT_TRUE(f.response.complete) << f.response.error;
  EXPECT_EQ(f.response.status, 200);
  EXPECT_EQ(f.body, "hello from the loopback server\n");
  EXPECT_EQ(f.heads, 1);
  EXPECT_FALSE(f.response.header("Location"));
}

// Each of these must end without an answer: the update check then reports
// that the server could not be reached (8007), never a checksum.
TEST(WinHttpClient, NoAnswerWithoutAVerifiedHttpsServer) {
  struct Case {
    const char* what;
    std::string address;
  };
  const Case cases[] = {
      {"certificate from an unknown CA", url(kRogue, "/installer/hello.txt")},
      {"host name not in the certificate",
       url(kFiles, "/installer/hello.txt", "not-in-the-certificate.test")},
      {"plain http", "http://localhost:18443/installer/hello.txt"},
      {"redirected to plain http", url(kRedirectHttp, "/installer/hello.txt")},
      {"another scheme", "ftp://localhost/installer/hello.txt"},
      {"nothing listens", "https://localhost:1/installer/hello.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fetched f = fetch(c.address);
    EXPECT_FALSE(f.response.responded);
    EXPECT_FALSE(f.response.complete);
    EXPECT_EQ(f.heads, 0);
    EXPECT_TRUE(f.body.empty());
    EXPECT_FALSE(f.response.error.empty());
  }
}

// An answer's headers are bounded at 64 KiB: past that there is no answer.
TEST(WinHttpClient, HeadersPastTheCapAreNoAnswer) {
  Fetched within = fetch(url(kHeaders60k, "/installer/hello.txt"));
  EXPECT_TRUE(within.response.complete) << within.response.error;
  EXPECT_EQ(within.body, "hello from the loopback server\n");
  EXPECT_TRUE(within.response.header("X-Filler-000"));

  Fetched past = fetch(url(kHeaders70k, "/installer/hello.txt"));
  EXPECT_FALSE(past.response.responded);
  EXPECT_FALSE(past.response.complete);
  EXPECT_EQ(past.heads, 0);
  EXPECT_TRUE(past.body.empty());
  EXPECT_TRUE(past.response.headers.empty());
  EXPECT_FALSE(past.response.error.empty());
}

// Lines that look like status lines are headers like others: 70 KiB of
// them are no whole answer. Windows stops at its header limit; Wine ends
// the headers at the second such line, and the body then disagrees with
// its announced length.
TEST(WinHttpClient, HeaderLinesThatBeginLikeAStatusLineAreNoWholeAnswer) {
  Fetched past = fetch(url(kHttpLines70k, "/installer/hello.txt"));
  EXPECT_FALSE(past.response.complete);
}

// The cap covers every answer of a redirect chain together: 40 KiB in each
// of two are no answer. Interim answers WinHTTP reads itself and never
// shows (each within its header limit); Wine shows a 103 as the last
// answer, which is never taken for one.
TEST(WinHttpClient, TheHeadersCapCoversTheWholeChain) {
  Fetched redirected = fetch(url(kRedirect40k, "/installer/hello.txt"));
  EXPECT_FALSE(redirected.response.responded);
  EXPECT_EQ(redirected.heads, 0);
  EXPECT_TRUE(redirected.body.empty());
  EXPECT_FALSE(redirected.response.error.empty());

  Fetched interim = fetch(url(kInterim40k, "/installer/hello.txt"));
  if (interim.response.responded) {
    EXPECT_EQ(interim.response.status, 200);
    EXPECT_EQ(interim.body, "hello from the loopback server\n");
  } else {
    EXPECT_EQ(interim.heads, 0);
    EXPECT_TRUE(interim.body.empty());
  }
}

TEST(WinHttpClient, ARedirectLeadsWhereItsLocationSays) {
  using https::detail::redirectTarget;
  const std::string from = "https://localhost:18443/installer/vmx.exe?x=1";
  struct Case {
    const char* location;
    const char* target;
  };
  const Case cases[] = {
      {"https://mirror.test/a/b", "https://mirror.test/a/b"},
      {"http://mirror.test/a", "http://mirror.test/a"},  // refused when fetched
      {"//mirror.test/a", "https://mirror.test/a"},
      {"/mirror/installer/vmx.exe", "https://localhost:18443/mirror/installer/vmx.exe"},
      {"other.exe", "https://localhost:18443/installer/other.exe"},
      {"../up.exe", "https://localhost:18443/installer/../up.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redirectTarget(from, c.location), c.target) << c.location;
  }
  EXPECT_EQ(redirectTarget("https://localhost:18443", "a"), "https://localhost:18443/a");
}

// A request without a time limit of its own still ends once less than
// 1 KiB moved in a window (30 s, 3 s as this test counts time), and a HEAD
// answer must come within one.
TEST(WinHttpClient, StalledRequestsEndAfterOneWindow) {
  vmx::setTimeDivisor(20);
  struct Case {
    const char* what;
    Server server;
    bool head;
    bool responded;
  };
  const Case cases[] = {
      {"HEAD, silent", kSilent, true, false},
      {"GET, silent", kSilent, false, false},
      {"GET, a byte a second", kTrickle, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string address = url(c.server, "/installer/big.bin");
    auto start = std::chrono::steady_clock::now();
    https::Response r = c.head ? https::head(address) : fetch(address, 0ms).response;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.responded, c.responded) << r.error;
    EXPECT_FALSE(r.complete);
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 6s) << r.error;
  }
  vmx::setTimeDivisor(1);
}

// Windows 8.1 and later take the proxy of Windows' settings; an older
// system refuses that access type and is left its default proxy.
TEST(WinHttpClient, TheSystemsProxyWhereItCanBeUsed) {
  using https::detail::fallbackAccessType;
  EXPECT_EQ(fallbackAccessType(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, ERROR_INVALID_PARAMETER),
            std::optional<DWORD>(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY));
  EXPECT_EQ(fallbackAccessType(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, ERROR_NOT_ENOUGH_MEMORY),
            std::nullopt);
  EXPECT_EQ(fallbackAccessType(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, ERROR_INVALID_PARAMETER),
            std::nullopt);
}

TEST(WinHttpClient, ASilentServerEndsAtTheTimeLimit) {
  Fetched f = fetch(url(kHang, "/installer/hello.txt"), 2s);
  EXPECT_FALSE(f.response.responded);
  EXPECT_FALSE(f.response.complete);
  EXPECT_GE(f.took, 1900ms);
  EXPECT_LT(f.took, 4s) << f.response.error;
}

TEST(WinHttpClient, ACutBodyOrAStopIsIncomplete) {
  Fetched cut = fetch(url(kCut, "/installer/big.bin"));
  EXPECT_TRUE(cut.response.responded);
  EXPECT_FALSE(cut.response.complete);
  EXPECT_LT(cut.body.size(), 700000u);

  https::Request req;
  req.url = url(kFiles, "/installer/big.bin");
  req.timeout = 10s;
  size_t got = 0;
  req.onBody = [&](std::string_view piece) {
    got += piece.size();
    return got < 100000;
  };
  https::Response stopped = https::get(req);
  EXPECT_TRUE(stopped.responded);
  EXPECT_FALSE(stopped.complete);
  EXPECT_LT(got, 700000u);

  req.onHead = [](const https::Response&) { return false; };
  got = 0;
  stopped = https::get(req);
  EXPECT_TRUE(stopped.responded);
  EXPECT_FALSE(stopped.complete);
  EXPECT_EQ(got, 0u);
}

}  // namespace
