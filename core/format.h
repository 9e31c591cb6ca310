// Number formatting shared by log lines and UI labels.
#pragma once

#include <charconv>
#include <string>

namespace stilts {

/// Shortest decimal form that reads back as the same float: 30 → "30", 12.5 → "12.5".
inline std::string ShortestDecimal(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace stilts
