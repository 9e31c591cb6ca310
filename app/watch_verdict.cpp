#include "app/watch_verdict.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/composition.h"
#include "content/game.h"

namespace stilts {

namespace {

VerdictOptions From(const Options& o) {
  VerdictOptions v;
  v.setUp = SetUpSimulatedRace;
  v.assetDir = DefaultAssetDir();
  v.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  if (o.threads > 0) v.threads = o.threads;
  v.seed = o.seed;
  v.human.profile = o.profile;
  return v;
}

std::string Times(const char* what, std::vector<double> t) {
  if (t.empty()) return std::string("no frames ") + what;
  std::sort(t.begin(), t.end());
  double sum = 0;
  for (double x : t) sum += x;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.2f ms mean, %.2f ms p95 %s (%zu frames)",
                1000 * sum / static_cast<double>(t.size()), 1000 * t[t.size() * 95 / 100], what,
                t.size());
  return buf;
}

}  // namespace

WatchVerdict::WatchVerdict(const Options& o) : live_(From(o)) {}

bool WatchVerdict::AfterFrame(World& world, const LevelFileWatch& watch, double frameSeconds) {
  (live_.Running() ? racing_ : idle_).push_back(frameSeconds);
  if (watch.loads() != loads_ && watch.record()) {
    loads_ = watch.loads();
    // The watch looks ten times a second: the time to a save's verdict counts from the write
    // itself. The first load is no save.
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(watch.file(), ec);
    const auto age = std::filesystem::file_time_type::clock::now() - written;
    sinceSave_ = ec || loads_ == 1 ? 0 : std::max(0.0, std::chrono::duration<double>(age).count());
    live_.Start(watch.record());
    line_.ShowPending(world);
  }
  line_.AfterFrame(world);
  std::optional<Verdict> v = live_.Take();
  if (!v) return false;
  line_.Show(world, v->line, v->outside);
  char took[48];
  std::snprintf(took, sizeof took, " (%.2f s after the save)", sinceSave_ + v->seconds);
  last_ = v->line + " · " + (v->InBand() ? std::string("IN BAND") : v->outside.front()) + took;
  return true;
}

std::string WatchVerdict::FrameTimes() const {
  return "frame time: " + Times("while racing", racing_) + "; " + Times("otherwise", idle_);
}

}  // namespace stilts
