// MD5 digests fed as a stream, written as 32 lower-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vmx {

class Md5Digest {
 public:
  Md5Digest();
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  // False once the digest engine has failed.
  bool ok() const { return ok_; }
  void update(const void* data, size_t len);
  // Ends the digest; empty when it failed.
  std::string hex();

 private:
  // The platform's digest engine, defined beside it.
  struct Engine;
  std::unique_ptr<Engine> engine_;
  bool ok_ = false;
};

enum class Md5FileError { none, open, read };

struct Md5FileResult {
  std::string hex;  // empty unless error is none
  Md5FileError error = Md5FileError::none;
};

// Streams the file through the digest in 64 KiB blocks.
Md5FileResult md5OfFile(const std::string& path);

// Two lower-case hexadecimal digits per byte.
std::string hexDigits(const unsigned char* bytes, size_t len);

// 32 hexadecimal digits, either case.
bool isChecksumText(const std::string& text);

}  // namespace vmx
