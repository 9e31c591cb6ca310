// The summary `stilts events` prints, read from the local event log. The log is outside input
// (a crash may cut a line, anyone may edit the file): every line that is not one readable event,
// or whose numbers cannot be added up, is counted as unreadable rather than trusted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace stilts {

struct EventSummary {
  /// The longest crash-log line kept, in bytes; longer ones are cut.
  static constexpr size_t kLineBytes = 300;
  /// How many of the latest crash-log lines are kept.
  static constexpr size_t kLinesKept = 20;
  /// The largest log file read (the log rotates at 4 MiB, so a real one is well below).
  static constexpr size_t kFileBytes = 16u << 20;

  struct LevelFunnel {
    int64_t starts = 0, completes = 0, fails = 0;
  };
  struct NetworkTally {
    int64_t impressions = 0;
    double revenue = 0;
  };
  std::map<std::string, LevelFunnel> levels;
  std::map<std::string, int64_t> rewardedVideos;  // by award kind
  std::map<std::string, NetworkTally> impressions;
  std::map<std::string, int64_t> earned, spent;  // by currency
  int64_t errorLineCount = 0;
  std::vector<std::string> errorLines;  // the latest ones
  int64_t events = 0, unreadable = 0;

  /// Adds the events of one log's text, line by line.
  void Read(std::string_view text);
  /// Adds the events of a log file: a regular file of at most kFileBytes. False, with the
  /// reason in `why`, when it cannot be read that way; a missing file reads as empty.
  bool ReadFile(const std::string& path, std::string& why);
};

}  // namespace stilts
