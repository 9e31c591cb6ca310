// One local event log for analytics, attribution, the crash log and the cloud events: JSON Lines
// in the data directory, one object per line with "time", "service", "event" and "parameters".
// Each line is flushed as it is written, so a crash loses at most the line being written. Safe
// to write from any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stilts {

class EventLog {
 public:
  /// The file is rotated (renamed to `<name>.1`, replacing an older one) once it passes this.
  static constexpr uint64_t kRotateBytes = 4 * 1024 * 1024;
  /// The most recent events kept in memory for tests and tools; older ones are in the file only.
  static constexpr size_t kRecentEvents = 512;

  /// Appends to `path`; an empty path keeps only the recent events in memory.
  explicit EventLog(std::string path = {}, uint64_t rotateBytes = kRotateBytes);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  /// Records one event; `service` names the SDK that received it. Parameters keep their order.
  void Write(std::string_view service, std::string_view event,
             nlohmann::ordered_json parameters = nlohmann::ordered_json::object());
  /// The last `kRecentEvents` events recorded in this process, oldest first.
  std::vector<nlohmann::ordered_json> Events() const;
  const std::string& path() const { return path_; }
  /// The file a rotation moves the log to.
  static std::string RotatedPath(const std::string& path) { return path + ".1"; }

 private:
  void Rotate();

  std::string path_;
  uint64_t rotateBytes_;
  std::FILE* file_ = nullptr;
  uint64_t fileBytes_ = 0;
  mutable std::mutex mutex_;
  std::deque<nlohmann::ordered_json> recent_;
};

}  // namespace stilts
