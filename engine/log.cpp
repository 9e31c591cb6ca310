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
  if (capture_) lines_.emplace_back(line);
}

bool Log::Contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace stilts
