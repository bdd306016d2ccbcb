// What each platform's client provides: one exchange, GET or HEAD, with the
// rules of client.h (verification always on, https only, the time limit).
#pragma once

#include <cctype>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "https/client.h"

namespace https::detail {

// The most an answer's status line and headers may take, line ends
// included (each answer of a redirect chain counted alone). Real update
// servers send about a kilobyte; libcurl before 8.3 bounds only each line.
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;

// `request` is null for HEAD (`headOnly`), which has no time limit and no body.
Response perform(const std::string& url, bool headOnly, std::chrono::milliseconds timeout,
                 const Request* request);

// A header's name or value without the blanks around it.
inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace https::detail
