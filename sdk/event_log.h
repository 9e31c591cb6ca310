// One local event log for analytics, attribution and the crash log: JSON Lines in the data
// directory (or memory only). Safe to write from any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stilts {

class EventLog {
 public:
  /// Appends to `path`; an empty path keeps events in memory only.
  explicit EventLog(std::string path = {});
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  /// Records one event; `sdk` names the service that received it.
  void Write(std::string_view sdk, nlohmann::json event);
  /// Every event recorded since this log was opened (this launch).
  std::vector<nlohmann::json> Events() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> events_;
};

}  // namespace stilts
