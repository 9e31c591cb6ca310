// Number formatting shared by log lines and UI labels.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stilts {

/// Shortest decimal form that reads back as the same float: 30 → "30", 12.5 → "12.5".
inline std::string ShortestDecimal(float v) {
  char buf[32];
#if defined(__cpp_lib_to_chars)
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
#else
  // Standard libraries without float to_chars (the browser build's): the fewest %g digits that
  // read back as the same float give the same text.
  for (int digits = 1; digits < 10; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
#endif
}

}  // namespace stilts
