// Number formatting shared by log lines and UI labels.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stilts {

/// The same as ShortestDecimal through printf, for standard libraries without float to_chars
/// (the browser build's): the fewest decimals that read back as the same float.
inline std::string ShortestDecimalByPrintf(float v) {
  char buf[64];
  if (!(v > -1e15f && v < 1e15f)) {
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
  }
  for (int digits = 0; digits < 12; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

/// Shortest plain decimal that reads back as the same float: 30 → "30", 12.5 → "12.5", never an
/// exponent (10 is "10", not "1e+01").
inline std::string ShortestDecimal(float v) {
#if defined(__cpp_lib_to_chars)
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec == std::errc()) return std::string(buf, r.ptr);
#endif
  return ShortestDecimalByPrintf(v);
}

/// A finishing place as the screens name it: 1 → "1ST", 2 → "2ND", 11 → "11TH", 23 → "23RD".
inline std::string PlaceName(int place) {
  const int tens = place % 100, ones = place % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "TH"
                       : ones == 1              ? "ST"
                       : ones == 2              ? "ND"
                       : ones == 3              ? "RD"
                                                : "TH";
  return std::to_string(place) + suffix;
}

}  // namespace stilts
