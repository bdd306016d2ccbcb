#include <cctype>

#include "https/client.h"
#include "https/perform.h"
#include "https/stall.h"

namespace https {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) return v;
  }
  return std::nullopt;
}

Response get(const Request& request) {
  return detail::perform(request.url, false, request.timeout, &request);
}

Response head(const std::string& url) {
  return detail::perform(url, true, detail::stallWindow(), nullptr);
}

}  // namespace https
