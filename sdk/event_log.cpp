#include "sdk/event_log.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace stilts {

namespace {

// Wall-clock UTC with milliseconds: the log outlives the process and its virtual clock.
std::string Timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

}  // namespace

EventLog::EventLog(std::string path, uint64_t rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes) {
  if (path_.empty()) return;
  file_ = std::fopen(path_.c_str(), "a");
  std::error_code ec;
  if (file_) fileBytes_ = std::filesystem::file_size(path_, ec);
  if (ec) fileBytes_ = 0;
}

EventLog::~EventLog() {
  if (file_) std::fclose(file_);
}

void EventLog::Write(std::string_view service, std::string_view event,
                     nlohmann::ordered_json parameters) {
  nlohmann::ordered_json line;
  line["time"] = Timestamp();
  line["service"] = service;
  line["event"] = event;
  line["parameters"] = std::move(parameters);
  // Invalid UTF-8 in a parameter is replaced rather than thrown from a caller's thread.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  if (file_) {
    if (fileBytes_ > 0 && fileBytes_ + text.size() > rotateBytes_) Rotate();
    if (file_) {
      std::fwrite(text.data(), 1, text.size(), file_);
      std::fflush(file_);
      fileBytes_ += text.size();
    }
  }
  recent_.push_back(std::move(line));
  if (recent_.size() > kRecentEvents) recent_.pop_front();
}

void EventLog::Rotate() {
  std::fclose(file_);
  std::error_code ec;
  std::filesystem::rename(path_, RotatedPath(path_), ec);
  // Could not move it aside: keep appending rather than lose events, and try again later.
  file_ = std::fopen(path_.c_str(), ec ? "a" : "w");
  fileBytes_ = 0;
}

std::vector<nlohmann::ordered_json> EventLog::Events() const {
  std::lock_guard lock(mutex_);
  return {recent_.begin(), recent_.end()};
}

}  // namespace stilts
