// What each platform's client provides: one exchange, GET or HEAD, with the
// rules of client.h (verification always on, https only, the time limit)
// and of stall.h (no request outlasts a stalled window).
#pragma once

#include <cctype>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "https/client.h"

namespace https::detail {

// The most the status lines and headers of one exchange may take, line ends
// included: interim answers, every answer of a redirect chain and the last
// one together. Real update servers send about a kilobyte; libcurl before
// 8.3 bounds only each line.
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;

// `request` is null for HEAD (`headOnly`), which has no body; its time
// limit is one stall window.
Response perform(const std::string& url, bool headOnly, std::chrono::milliseconds timeout,
                 const Request* request);

// A header's name or value without the blanks around it.
inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace https::detail
