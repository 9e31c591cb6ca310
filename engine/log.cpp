// The debug log.
#include <cstdio>

#include "platform/engine.h"

namespace stilts {

void Log::Write(Level level, std::string_view line) {
  if (echo_) {
    const char* prefix = level == Level::Error     ? "error: "
                         : level == Level::Warning ? "warning: "
                                                   : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
  }
  if (!capture_) return;
  // A long run must not grow without bound: drop the older half at twice the limit.
  if (lines_.size() >= 2 * kCaptureLines)
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kCaptureLines));
  lines_.emplace_back(line);
}

bool Log::Contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace stilts
