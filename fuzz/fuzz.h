// Shared by the fuzz targets: outside data in, and only the loader's own error type out. Any
// other exception escapes, and libFuzzer reports the abort that follows as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace stilts::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace stilts::fuzz
