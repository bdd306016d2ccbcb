// A small HTTPS client: GET (with or without an overall time-out) and HEAD,
// the answer's status and headers, and the body handed over piece by piece.
// The server's certificate and host name are always verified; only "https"
// addresses are fetched, redirects included. Every request ends once it
// moves less than 1 KiB in 30 s, and a HEAD answer must come within 30 s
// (stall.h).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace https {

struct Response {
  // A status line of the final answer arrived.
  bool responded = false;
  // The exchange ran to its end without a transport error or a stop.
  bool complete = false;
  long status = 0;
  // The client's words when something failed; for diagnostics only.
  std::string error;
  std::vector<std::pair<std::string, std::string>> headers;

  // First header of that name (case-insensitive), value trimmed.
  std::optional<std::string> header(std::string_view name) const;
};

// Return false to stop the transfer (it then counts as incomplete).
using HeadHandler = std::function<bool(const Response&)>;
using BodySink = std::function<bool(std::string_view chunk)>;

struct Request {
  std::string url;
  // Covers connection, redirects and the whole body; zero means none.
  std::chrono::milliseconds timeout{0};
  // Called once, when the final answer's status and headers are known and
  // before its first body piece (or at its end when it has no body).
  HeadHandler onHead;
  BodySink onBody;
};

// Sets the client up for the whole process, once, at the top of main and
// before any thread starts: libcurl's setup is not safe while other threads
// run (macOS 11 has libcurl 7.64). False when it cannot be set up; every
// request then fails without an answer.
bool initialize();

Response get(const Request& request);
Response head(const std::string& url);

}  // namespace https
