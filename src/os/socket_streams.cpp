#include <vector>

#include "os/socket.h"

namespace os {

bool recvExact(const Socket& s, size_t n, std::string* out, std::string* error) {
  size_t got = 0;
  char buf[4096];
  while (got < n) {
    size_t want = n - got < sizeof buf ? n - got : sizeof buf;
    long long r = recvSome(s, buf, want, error);
    if (r < 0) return false;
    if (r == 0) {
      if (error) {
        *error = "connection closed after " + std::to_string(got) + " of " + std::to_string(n) +
                 " bytes";
      }
      return false;
    }
    out->append(buf, static_cast<size_t>(r));
    got += static_cast<size_t>(r);
  }
  return true;
}

bool recvToEnd(const Socket& s, std::string* out, std::string* error, size_t limit) {
  std::vector<char> buf(65536);
  size_t got = 0;
  for (;;) {
    long long r = recvSome(s, buf.data(), buf.size(), error);
    if (r < 0) return false;
    if (r == 0) return true;
    if (static_cast<size_t>(r) > limit - got) {
      if (error) *error = "more than " + std::to_string(limit) + " bytes";
      return false;
    }
    out->append(buf.data(), static_cast<size_t>(r));
    got += static_cast<size_t>(r);
  }
}

}  // namespace os
