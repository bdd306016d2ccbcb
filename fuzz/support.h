// Checks shared by the fuzz targets. A broken invariant prints what broke and
// aborts, which libFuzzer records as a crash with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Aborts with the message and the offending text (escaped) when ok is false.
void require(bool ok, std::string_view what, std::string_view text = {});

// A line built by adb::shellCommandLine is one the device's shell runs as
// exactly the program and arguments asked for: only characters without a
// meaning to the shell, and blanks only where the builder joined two words.
void requireSafeShellLine(std::string_view line, std::string_view program,
                          const std::vector<std::string>& args);

// Text meant for the screen: no control characters, no line breaks, nothing
// the colour-tag printer would take for a tag, at most cap characters.
void requireDisplayable(std::string_view text, size_t cap);

// The input as text.
inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
