#include "https/client.h"
#include "https/perform.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cctype>
#include <memory>

#include "https/posix/trust.h"
#include "https/stall.h"

namespace https {
namespace {

using detail::StallWatch;
using detail::trimmed;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// Set by initialize(), before any request can be made.
std::atomic<bool> gReady{false};

struct Transfer {
  CURL* curl = nullptr;
  const Request* request = nullptr;
  Response response;
  bool headDelivered = false;
  bool stoppedByCaller = false;
  // The exchange's header bytes so far, and whether they passed the cap.
  size_t headerBytes = 0;
  bool headersTooLong = false;
  // The next header line is the first of an answer: its status line.
  bool atAnswerStart = true;
  StallWatch watch{StallWatch::Clock::now(), detail::stallWindow()};
  bool stalled = false;

  bool deliverHead() {
    if (headDelivered) return true;
    headDelivered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (request && request->onHead && !request->onHead(response)) {
      stoppedByCaller = true;
      return false;
    }
    return true;
  }
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->watch.moved(n, StallWatch::Clock::now());
  std::string_view line(data, n);
  // Each answer (an interim one, each of a redirect chain, the last) starts
  // with its own status line, and only the last one's headers are kept; a
  // later line that begins the same way is one of its headers.
  const bool statusLine = t->atAnswerStart && line.substr(0, 5) == "HTTP/";
  t->atAnswerStart = false;
  t->headerBytes += n;
  if (t->headerBytes > detail::kMaxHeaderBytes) {
    t->headersTooLong = true;
    t->response.responded = false;
    t->response.headers.clear();
    return 0;  // ends the transfer
  }
  if (statusLine) {
    t->response.responded = true;
    t->response.headers.clear();
    return n;
  }
  if (trimmed(line).empty()) {
    // End of one answer's headers. An interim answer (1xx) or a redirect
    // that is being followed is not the response yet.
    t->atAnswerStart = true;
    long code = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
    bool redirect = code >= 300 && code < 400 && t->response.header("Location");
    if (code < 200 || redirect) t->response.responded = false;
    return n;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->response.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                     std::string(trimmed(line.substr(colon + 1))));
  }
  return n;
}

size_t onBodyPiece(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->watch.moved(n, StallWatch::Clock::now());
  if (!t->deliverHead()) return 0;
  if (t->request && t->request->onBody && !t->request->onBody(std::string_view(data, n))) {
    t->stoppedByCaller = true;
    return 0;
  }
  return n;
}

// libcurl calls this about once a second, also while nothing arrives.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  t->stalled = t->watch.stalled(StallWatch::Clock::now());
  return t->stalled ? 1 : 0;  // non-zero ends the transfer
}

// HTTPS only, also where a redirect leads. The older form of the option, as
// the newer one arrived only with libcurl 7.85 and macOS 11 has 7.64: every
// system runs the same lines.
bool httpsOnly(CURL* c) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  constexpr long kHttps = CURLPROTO_HTTPS;
  return curl_easy_setopt(c, CURLOPT_PROTOCOLS, kHttps) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS, kHttps) == CURLE_OK;
#pragma GCC diagnostic pop
}

}  // namespace

bool initialize() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  gReady = ok;
  return ok;
}

namespace detail {

Response perform(const std::string& url, bool headOnly, std::chrono::milliseconds timeout,
                 const Request* request) {
  if (!gReady) {
    // curl_easy_init would set the library up itself, on this thread.
    Response r;
    r.error = "the HTTP client was not set up at start";
    return r;
  }
  // Declared before the handle, which may use them until it is cleaned up.
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  Transfer t;
  CurlHandle curl(curl_easy_init());
  if (!curl) {
    t.response.error = "cannot create an HTTP client";
    return t.response;
  }
  t.curl = curl.get();
  t.request = request;

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf.data());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (timeout.count() > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // The connection and its TLS handshake move no counted bytes: they have
  // the first window.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(detail::stallWindow().count()));
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  if (headOnly) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBodyPiece);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (!httpsOnly(c)) {
    t.response.error = "cannot restrict the client to HTTPS";
    return t.response;
  }
  if (!addExtraTrust(c)) {
    t.response.error = "cannot load the extra trust anchor";
    return t.response;
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK && t.response.responded && !t.deliverHead()) rc = CURLE_WRITE_ERROR;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
  t.response.complete = rc == CURLE_OK && !t.stoppedByCaller;
  if (t.headersTooLong) {
    t.response.error = "the answers' headers are longer than " +
                       std::to_string(detail::kMaxHeaderBytes / 1024) + " KiB";
  } else if (t.stalled) {
    t.response.error = detail::stallText();
  } else if (rc != CURLE_OK) {
    t.response.error = errbuf[0] ? std::string(errbuf.data()) : std::string(curl_easy_strerror(rc));
  }
  return t.response;
}

}  // namespace detail
}  // namespace https
