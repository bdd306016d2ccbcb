#include "adb/wire.h"

#include <cstdio>

#include "adb/hex_digit.h"

namespace adb::wire {

Result<std::string> frame(std::string_view request) {
  if (request.size() > 0xffff) {
    return Result<std::string>::failure("request too long (" + std::to_string(request.size()) +
                                        " bytes)");
  }
  char len[5];
  std::snprintf(len, sizeof len, "%04zx", request.size());
  std::string out(len, 4);
  out.append(request);
  return Result<std::string>::success(std::move(out));
}

std::optional<size_t> parseLength(std::string_view hex4) {
  if (hex4.size() != 4) return std::nullopt;
  size_t v = 0;
  for (char c : hex4) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<size_t>(d);
  }
  return v;
}

std::string failText(std::string_view request, std::string_view message) {
  return std::string(request) + ": FAIL " + std::string(message);
}

Status Connection::send(std::string_view request) {
  auto framed = frame(request);
  if (!framed.ok()) return Status::failure(framed.error);
  std::string err;
  if (!os::sendAll(socket_, *framed.value, &err)) return Status::failure(err);
  return Status::success({});
}

Result<Answer> Connection::readAnswer() {
  std::string status, err;
  if (!os::recvExact(socket_, 4, &status, &err)) {
    return Result<Answer>::failure("reading status: " + err);
  }
  Answer a;
  if (status != "FAIL") return Result<Answer>::success(a);
  a.failed = true;
  auto msg = readText();
  a.message = msg.ok() ? *msg.value : "(no message: " + msg.error + ")";
  return Result<Answer>::success(std::move(a));
}

Status Connection::request(std::string_view request) {
  auto sent = send(request);
  if (!sent.ok()) return Status::failure(std::string(request) + ": " + sent.error);
  auto answer = readAnswer();
  if (!answer.ok()) return Status::failure(std::string(request) + ": " + answer.error);
  if (answer.value->failed) return Status::failure(failText(request, answer.value->message));
  return Status::success({});
}

Result<std::string> Connection::readText() {
  std::string len, err;
  if (!os::recvExact(socket_, 4, &len, &err)) {
    return Result<std::string>::failure("reading length: " + err);
  }
  auto n = parseLength(len);
  if (!n) return Result<std::string>::failure("bad length '" + len + "'");
  std::string text;
  if (!os::recvExact(socket_, *n, &text, &err)) {
    return Result<std::string>::failure("reading reply: " + err);
  }
  return Result<std::string>::success(std::move(text));
}

Result<std::string> Connection::readToEnd(size_t limit) {
  std::string text, err;
  if (!os::recvToEnd(socket_, &text, &err, limit)) {
    return Result<std::string>::failure("reading output: " + err);
  }
  return Result<std::string>::success(std::move(text));
}

}  // namespace adb::wire
