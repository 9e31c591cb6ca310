// The summary `stilts events` prints, read from the local event logs of one device or many. A
// log is outside input (a crash may cut a line, anyone may edit the file): every line that is not
// one readable event, or whose numbers cannot be added up, is counted as unreadable rather than
// trusted. Logs are read one at a time and only their sums are kept, so any number of devices
// summarises in the memory of one log; summaries of disjoint sets of devices add up (Merge).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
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
  /// Distinct level names kept per table; events of further names are counted in
  /// `otherLevelEvents` (a damaged or hostile log cannot grow the summary without end).
  static constexpr size_t kLevelsKept = 4096;

  struct LevelFunnel {
    int64_t starts = 0, completes = 0, fails = 0;
    /// Devices that started the level at least once, and devices whose last progression event
    /// was on it (their player stopped there, for now or for good).
    int64_t players = 0, endedHere = 0;
    /// Over devices, the sums of each device's (completes + fails) squared, completes squared
    /// and their product on the level: what a level's rate varies by when one player's tries
    /// cluster (a struggling player fails many times, a strong one wins at once).
    int64_t attemptsSquared = 0, winsSquared = 0, attemptsByWins = 0;
    /// Completes per start (0 before any start).
    double Rate() const {
      return starts ? static_cast<double>(completes) / static_cast<double>(starts) : 0.0;
    }
  };
  struct NetworkTally {
    int64_t impressions = 0;
    double revenue = 0;
  };
  /// By progression name ("Level(3)"), and by the level file raced ("03-high-steps") for the
  /// events that name it.
  std::map<std::string, LevelFunnel> levels, levelFiles;
  std::map<std::string, int64_t> rewardedVideos;  // by award kind
  std::map<std::string, NetworkTally> impressions;
  std::map<std::string, int64_t> earned, spent;  // by currency
  int64_t errorLineCount = 0;
  std::vector<std::string> errorLines;  // the latest ones
  int64_t events = 0, unreadable = 0, otherLevelEvents = 0;
  /// Device logs read; their shard of a job array when split (index, count).
  int64_t devices = 0;
  int shardIndex = 0, shardCount = 1;

  /// Adds the events of one log's text, line by line, to the device being read.
  void Read(std::string_view text);
  /// Adds the events of a log file: a regular file of at most kFileBytes. False, with the
  /// reason in `why`, when it cannot be read that way; a missing file reads as empty.
  bool ReadFile(const std::string& path, std::string& why);
  /// Ends one device's log (its rotated part and its current one read): counts who reached each
  /// level and where the log ends.
  void EndDevice();

  /// Adds another summary of other devices.
  void Merge(const EventSummary& other);
  nlohmann::ordered_json ToJson() const;
  /// Reads what ToJson wrote; throws std::invalid_argument naming `source` when it is not such
  /// a summary or a count is not a whole number from 0.
  static EventSummary FromJson(const std::string& text, const std::string& source);

 private:
  // The device being read: the levels it started and its tries on them, by table, and its last
  // progression event's.
  struct DeviceLevel {
    bool started = false;
    int64_t attempts = 0, wins = 0;
  };
  std::map<std::string, DeviceLevel> deviceLevels_, deviceFiles_;
  std::string deviceLast_, deviceLastFile_;
  bool deviceHasLast_ = false, deviceHasLastFile_ = false;
  friend bool CountEvent(EventSummary& s, const nlohmann::json& e);
};

}  // namespace stilts
