// The balance of a level as a designer saves it: a few hundred races of the autopilot and of the
// human model on worker threads, away from the frame loop, summed up in one line. A new save
// cancels the run still going; its races not yet begun are never raced.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/level_data.h"
#include "design/band.h"
#include "headless/players.h"
#include "headless/simulator.h"

namespace stilts {

struct VerdictOptions {
  RaceWorldSetUp setUp;
  std::string assetDir;
  int threads = 8;
  /// Races of each player per save.
  int races = 200;
  /// The level slot the file is raced in.
  int slot = 0;
  uint64_t seed = 1;
  /// The autopilot is held to `band`; the human model (`human`) to `humanWin`.
  Band band;
  PlayerChoice human{PlayerKind::Human};
  Range humanWin{0.15, 1};
};

struct Verdict {
  LevelStats autopilot, human;
  /// The figures outside their band, as the line names them ("YOU 12% < 25%"); none: in band.
  std::vector<std::string> outside;
  /// "YOU 42% ± 3 · HUMAN 38% · TOP BOT 31% · 27.5 s · 0 STUCK"
  std::string line;
  /// Seconds from the save to the verdict.
  double seconds = 0;
  bool InBand() const { return outside.empty(); }
};

/// The figures of a run as a verdict (the band checks and the line).
Verdict Judge(const VerdictOptions& o, const LevelStats& autopilot, const LevelStats& human);

class LiveVerdict {
 public:
  explicit LiveVerdict(VerdictOptions options) : o_(std::move(options)) {}
  ~LiveVerdict();
  LiveVerdict(const LiveVerdict&) = delete;
  LiveVerdict& operator=(const LiveVerdict&) = delete;

  /// Races `level` in the background, cancelling the run before.
  void Start(std::shared_ptr<const LevelData> level);
  /// The verdict of the latest run once it is done, handed out once.
  std::optional<Verdict> Take();
  bool Running() const;

 private:
  struct Run {
    std::thread thread;
    std::atomic<bool> cancel{false}, done{false};
  };
  void JoinFinished();

  VerdictOptions o_;
  std::vector<std::unique_ptr<Run>> runs_;  // the latest last; older ones are being cancelled
  mutable std::mutex m_;
  std::optional<Verdict> ready_;
  int generation_ = 0;
};

}  // namespace stilts
