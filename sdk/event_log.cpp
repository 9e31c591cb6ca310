#include "sdk/event_log.h"

namespace stilts {

EventLog::EventLog(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) file_ = std::fopen(path_.c_str(), "a");
}

EventLog::~EventLog() {
  if (file_) std::fclose(file_);
}

void EventLog::Write(std::string_view sdk, nlohmann::json event) {
  event["sdk"] = sdk;
  std::lock_guard lock(mutex_);
  if (file_) {
    std::string line = event.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
  }
  events_.push_back(std::move(event));
}

std::vector<nlohmann::json> EventLog::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace stilts
