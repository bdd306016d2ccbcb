// The client over WinHTTP: the system's trust store, TLS verification as
// the system does it (nothing here loosens it), https only.
#include "os/windows/system_dlls.h"
#include "os/windows/wide.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "https/client.h"
#include "https/perform.h"
#include "https/stall.h"
#include "https/windows/proxy_access.h"
#include "https/windows/redirect_target.h"

namespace https {
namespace {

using detail::StallWatch;
using detail::trimmed;
using os::win::narrow;
using os::win::widen;

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;
constexpr DWORD kPiece = 64 * 1024;

// WinHTTP from System32; perform() checks it loaded before anything else.
const os::win::WinHttp& api() {
  return *os::win::winHttp();
}

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET raw) : h(raw) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (h) api().WinHttpCloseHandle(h);
  }
};

std::string failure(const char* step) {
  DWORD err = GetLastError();
  std::string text = std::string(step) + " failed: WinHTTP error " + std::to_string(err);
  if (err == ERROR_WINHTTP_TIMEOUT) text += " (timed out)";
  if (err == ERROR_WINHTTP_SECURE_FAILURE) text += " (the server's certificate was refused)";
  if (err == ERROR_WINHTTP_REDIRECT_FAILED) text += " (a redirect left https)";
  if (err == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW) text += " (the answer's headers are too long)";
  return text;
}

// The time left before an overall limit (none when there is none) and
// before the current stall window ends: every wait of WinHTTP is bounded by
// both.
class Limits {
 public:
  explicit Limits(std::chrono::milliseconds limit) : watch_(Clock::now(), detail::stallWindow()) {
    if (limit.count() > 0) end_ = Clock::now() + limit;
  }
  bool deadlinePassed() const { return Clock::now() >= end_; }
  bool stalled() const { return watch_.stalled(Clock::now()); }
  void moved(uint64_t bytes) { watch_.moved(bytes, Clock::now()); }
  // Every wait of the next step (connection, sending, the answer, the next
  // piece of the body) ends by the earlier bound at the latest.
  bool limitNextStep(HINTERNET request) const {
    const auto now = Clock::now();
    auto left = watch_.left(now);
    if (end_ != kNever)
      left = std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(end_ - now));
    int ms = static_cast<int>(std::max<long long>(1, left.count()));
    DWORD dms = static_cast<DWORD>(ms);
    return api().WinHttpSetTimeouts(request, ms, ms, ms, ms) &&
           api().WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &dms,
                                  sizeof dms);
  }

 private:
  static constexpr Clock::time_point kNever = Clock::time_point::max();
  Clock::time_point end_ = kNever;
  StallWatch watch_;
};

// "Name: value" lines of the final answer; the status line is skipped.
void parseHeaders(std::string_view raw, Response* r) {
  bool first = true;
  while (!raw.empty()) {
    size_t eol = raw.find("\r\n");
    std::string_view line = raw.substr(0, eol);
    raw = eol == std::string_view::npos ? std::string_view() : raw.substr(eol + 2);
    if (first) {
      first = false;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    r->headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                            std::string(trimmed(line.substr(colon + 1))));
  }
}

enum class Head { read, unreadable, tooLong };

// One answer's status and headers; `used` counts the header bytes of the
// exchange so far. Interim answers WinHTTP reads itself and never shows:
// each is bounded by the session's header limit alone.
Head readHead(HINTERNET request, Response* r, Limits* limits, size_t* used) {
  DWORD status = 0, size = sizeof status;
  if (!api().WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                 WINHTTP_NO_HEADER_INDEX))
    return Head::unreadable;
  r->status = static_cast<long>(status);
  size = 0;
  api().WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                            WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return Head::read;
  // Windows stops at the limit set on the session already; Wine does not.
  const size_t chars = size / sizeof(wchar_t);
  if (chars > detail::kMaxHeaderBytes - *used) return Head::tooLong;
  *used += chars;
  limits->moved(chars);
  std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
  if (api().WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                                WINHTTP_HEADER_NAME_BY_INDEX, buf.data(), &size,
                                WINHTTP_NO_HEADER_INDEX))
    parseHeaders(narrow(std::wstring_view(buf.data(), size / sizeof(wchar_t))), r);
  return Head::read;
}

bool setOption(HINTERNET h, DWORD option, DWORD value) {
  return api().WinHttpSetOption(h, option, &value, sizeof value);
}

struct Target {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTPS;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // with the query
};

std::optional<Target> crack(const std::string& address) {
  const std::wstring wide = widen(address);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!api().WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) return std::nullopt;
  Target t;
  t.scheme = parts.nScheme;
  t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  t.port = parts.nPort;
  t.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (t.path.empty()) t.path = L"/";
  return t;
}

}  // namespace

namespace detail {

std::optional<DWORD> fallbackAccessType(DWORD tried, DWORD error) {
  if (tried == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY && error == ERROR_INVALID_PARAMETER)
    return WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  return std::nullopt;
}

std::string redirectTarget(const std::string& from, const std::string& location) {
  const size_t colon = location.find(':');
  const size_t slash = location.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return location;
  const size_t schemeEnd = from.find("://");
  if (schemeEnd == std::string::npos) return location;
  if (location.rfind("//", 0) == 0) return from.substr(0, schemeEnd + 1) + location;
  const size_t pathStart = from.find_first_of("/?#", schemeEnd + 3);
  const std::string origin = from.substr(0, pathStart);
  if (location.rfind("/", 0) == 0) return origin + location;
  // Relative to the folder of the address it came from.
  std::string path = pathStart == std::string::npos ? "/" : from.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

}  // namespace detail

namespace {

// The proxy set in Windows' settings where the system can use it.
HINTERNET openSession() {
  DWORD access = WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
  for (;;) {
    HINTERNET session = api().WinHttpOpen(L"vmxuninstaller", access, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0);
    if (session) return session;
    std::optional<DWORD> next = detail::fallbackAccessType(access, GetLastError());
    if (!next) return nullptr;
    access = *next;
  }
}

}  // namespace

// WinHTTP needs nothing set up for the process; it is loaded at the first
// request.
bool initialize() {
  return true;
}

namespace detail {

Response perform(const std::string& url, bool headOnly, std::chrono::milliseconds timeout,
                 const Request* request) {
  Response r;
  if (!os::win::winHttp()) {
    r.error = "WinHTTP could not be loaded from System32";
    return r;
  }
  Limits limits(timeout);
  InternetHandle session(openSession());
  if (!session.h) {
    r.error = failure("starting WinHTTP");
    return r;
  }
  // Each answer within the headers' cap on its own, too.
  setOption(session.h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE,
            static_cast<DWORD>(detail::kMaxHeaderBytes));

  // Redirects are followed here rather than by WinHTTP, which shows only
  // the last answer: the headers' cap then covers the whole chain, and
  // every hop is https, as on Linux.
  std::optional<InternetHandle> connection, req;
  std::string address = url;
  size_t headerBytes = 0;
  for (int hop = 0;; ++hop) {
    std::optional<Target> target = crack(address);
    if (!target) {
      r.error = failure("reading the address");
      return r;
    }
    if (target->scheme != INTERNET_SCHEME_HTTPS) {
      r.error = hop == 0 ? "only https addresses are fetched"
                         : "a redirect was not followed: it leaves https";
      return r;
    }
    req.reset();
    connection.reset();
    connection.emplace(api().WinHttpConnect(session.h, target->host.c_str(), target->port, 0));
    if (!connection->h) {
      r.error = failure("connecting");
      return r;
    }
    req.emplace(api().WinHttpOpenRequest(connection->h, headOnly ? L"HEAD" : L"GET",
                                         target->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!req->h || !setOption(req->h, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_REDIRECTS)) {
      r.error = failure("opening the request");
      return r;
    }
    if (!limits.limitNextStep(req->h) ||
        !api().WinHttpSendRequest(req->h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                  0, 0, 0)) {
      r.error = limits.stalled() ? detail::stallText() : failure("sending the request");
      return r;
    }
    if (!limits.limitNextStep(req->h) || !api().WinHttpReceiveResponse(req->h, nullptr)) {
      r.error = limits.stalled() ? detail::stallText() : failure("receiving the answer");
      return r;
    }
    r.headers.clear();
    const Head head = readHead(req->h, &r, &limits, &headerBytes);
    if (head == Head::unreadable) {
      r.error = failure("reading the status");
      return r;
    }
    if (head == Head::tooLong) {
      r.headers.clear();
      r.error = "the answers' headers are longer than " +
                std::to_string(detail::kMaxHeaderBytes / 1024) + " KiB";
      return r;
    }
    // An interim answer is never the answer, though Wine shows one as the
    // last.
    if (r.status < 200) {
      r.error = "an interim answer (" + std::to_string(r.status) + ") came as the last";
      return r;
    }
    std::optional<std::string> location = r.header("Location");
    if (r.status < 300 || r.status >= 400 || !location) break;
    if (hop == kMaxRedirects) {
      r.error = "a redirect was not followed: more than " + std::to_string(kMaxRedirects) + " hops";
      return r;
    }
    address = detail::redirectTarget(address, *location);
  }
  const HINTERNET answer = req->h;
  r.responded = true;
  if (request && request->onHead && !request->onHead(r)) return r;

  if (!headOnly) {
    // WinHTTP ends a body whose connection closed early as if it were
    // whole: the announced length is checked here.
    std::optional<unsigned long long> announced;
    if (auto length = r.header("Content-Length")) {
      char* end = nullptr;
      unsigned long long n = std::strtoull(length->c_str(), &end, 10);
      if (!length->empty() && *end == '\0') announced = n;
    }
    unsigned long long received = 0;
    std::vector<char> buf(kPiece);
    for (;;) {
      if (limits.deadlinePassed()) {
        r.error = "the transfer took longer than " + std::to_string(timeout.count()) + " ms";
        return r;
      }
      if (limits.stalled()) {
        r.error = detail::stallText();
        return r;
      }
      // Waits for what has arrived only: a read of a whole piece would wait
      // for all of it, one byte at a time if the server sends so.
      DWORD ready = 0, got = 0;
      if (!limits.limitNextStep(answer) || !api().WinHttpQueryDataAvailable(answer, &ready)) {
        r.error = limits.stalled() ? detail::stallText() : failure("waiting for the body");
        return r;
      }
      if (ready == 0) break;
      if (!api().WinHttpReadData(answer, buf.data(), std::min<DWORD>(ready, kPiece), &got)) {
        r.error = failure("reading the body");
        return r;
      }
      if (got == 0) break;
      received += got;
      limits.moved(got);
      if (request && request->onBody && !request->onBody(std::string_view(buf.data(), got)))
        return r;
    }
    if (announced && received != *announced) {
      r.error = "the body ended after " + std::to_string(received) + " of " +
                std::to_string(*announced) + " bytes";
      return r;
    }
  }
  r.complete = true;
  return r;
}

}  // namespace detail
}  // namespace https
