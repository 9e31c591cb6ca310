// `stilts --level FILE --watch` in a window: every load of the file is raced in the background
// (design/live_verdict.h) and its verdict shown on the race screen (content/level_verdict.h).
// It also times the frames, racing and not, so a designer can see the races cost the window
// nothing.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "content/level_verdict.h"
#include "content/level_watch.h"
#include "design/live_verdict.h"

namespace stilts {

class WatchVerdict {
 public:
  explicit WatchVerdict(const Options& o);
  /// Call after the watch's AfterFrame with the seconds the frame took; true on the frame a
  /// verdict arrives.
  bool AfterFrame(World& world, const LevelFileWatch& watch, double frameSeconds);
  /// The last verdict's line, its band and its time from the save, for the log.
  const std::string& lastLine() const { return last_; }
  /// "frame time: 4.1 ms mean, 6.0 ms p95 while racing (N frames); ..."
  std::string FrameTimes() const;

 private:
  LiveVerdict live_;
  VerdictLine line_;
  int loads_ = 0;
  double sinceSave_ = 0;  // how long before the run began the file was written
  std::string last_;
  std::vector<double> racing_, idle_;
};

}  // namespace stilts
