// The world's debug log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stilts {

/// The debug log: free-text lines to stderr (when echo is on) and to a capture tests can read.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  /// Appends one line at that level.
  void Info(std::string_view line) { Write(Level::Info, line); }
  void Warning(std::string_view line) { Write(Level::Warning, line); }
  void Error(std::string_view line) { Write(Level::Error, line); }
  void Write(Level level, std::string_view line);

  /// Lines also go to stderr (off by default).
  void SetEcho(bool toStderr) { echo_ = toStderr; }
  /// Lines are kept for lines() and Contains() (on by default).
  void SetCapture(bool capture) { capture_ = capture; }
  /// Captured lines, oldest first, as written (no level prefix).
  const std::vector<std::string>& lines() const { return lines_; }
  /// True when a captured line contains `text`.
  bool Contains(std::string_view text) const;
  /// Forgets the captured lines.
  void Clear() { lines_.clear(); }
  /// The capture keeps about this many recent lines (between this and twice this), so a long run
  /// does not grow without bound.
  static constexpr size_t kCaptureLines = 2000;

 private:
  bool echo_ = false;
  bool capture_ = true;
  std::vector<std::string> lines_;
};

}  // namespace stilts
