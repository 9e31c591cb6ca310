/*
 * Runs the balance races of a saved level off the caller's thread and turns their figures into one
 * verdict. Start gives each save a thread of its own, which spreads the races over workers through
 * RunRaces, sums them per player, has Judge check the bands and leaves the result in ready_ for
 * Take to collect. The mutex guards ready_ and generation_, while runs_ is used without it, so
 * Start, Take and Running must be called from one thread. A run posts its verdict only if its
 * generation is still the latest.
 */
#include "design/live_verdict.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "design/race_bench.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace stilts {

namespace {

std::string Percent(double rate) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f%%", 100 * rate);
  return buf;
}

// The races run below the window's priority: a frame is never late for them.
void LowerThisThread() {
#if defined(__linux__)
  // Linux keeps the nice value per thread, so passing the thread's own id lowers this thread and
  // leaves the rest of the process alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

}  // namespace

Verdict Judge(const VerdictOptions& o, const LevelStats& a, const LevelStats& h) {
  Verdict v;
  v.autopilot = a;
  v.human = h;
  // At least 1, so that figures without races do not divide by zero. The error is one standard
  // error in points: a rate of 0.42 over 200 races gives 100 * sqrt(0.42 * 0.58 / 200), about 3.5.
  const double n = std::max(a.races, 1);
  const double err = 100 * std::sqrt(a.playerWinRate * (1 - a.playerWinRate) / n);
  const double bot = BotMax(a);
  char line[160];
  std::snprintf(line, sizeof line, "YOU %s ± %.0f · HUMAN %s · TOP BOT %s · %.1f s · %d STUCK",
                Percent(a.playerWinRate).c_str(), err, Percent(h.playerWinRate).c_str(),
                Percent(bot).c_str(), a.meanRaceSeconds, a.stuckRaces + h.stuckRaces);
  v.line = line;
  const Band& b = o.band;
  auto out = [&](const std::string& what) { v.outside.push_back(what); };
  if (a.playerWinRate < b.win.lo)
    out("YOU " + Percent(a.playerWinRate) + " < " + Percent(b.win.lo));
  if (a.playerWinRate > b.win.hi)
    out("YOU " + Percent(a.playerWinRate) + " > " + Percent(b.win.hi));
  if (h.playerWinRate < o.humanWin.lo)
    out("HUMAN " + Percent(h.playerWinRate) + " < " + Percent(o.humanWin.lo));
  if (h.playerWinRate > o.humanWin.hi)
    out("HUMAN " + Percent(h.playerWinRate) + " > " + Percent(o.humanWin.hi));
  if (bot > b.botMax) out("TOP BOT " + Percent(bot) + " > " + Percent(b.botMax));
  char secs[48];
  if (!b.seconds.Contains(a.meanRaceSeconds)) {
    std::snprintf(secs, sizeof secs, "%.1f s outside %g..%g s", a.meanRaceSeconds, b.seconds.lo,
                  b.seconds.hi);
    out(secs);
  }
  if (a.stuckRaces + h.stuckRaces > 0) out(std::to_string(a.stuckRaces + h.stuckRaces) + " STUCK");
  return v;
}

LiveVerdict::~LiveVerdict() {
  // Every run is told to stop before the first join, so they wind down side by side. The joins are
  // needed because the threads use this object's members.
  for (auto& r : runs_) r->cancel = true;
  for (auto& r : runs_) r->thread.join();
}

bool LiveVerdict::Running() const {
  return !runs_.empty() && !runs_.back()->done;
}

void LiveVerdict::JoinFinished() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    // A run sets done as its last act, so this join does not hold up the caller for the length of
    // a race.
    if ((*it)->done) {
      (*it)->thread.join();
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
}

void LiveVerdict::Start(std::shared_ptr<const LevelData> level) {
  const auto saved = std::chrono::steady_clock::now();
  for (auto& r : runs_) r->cancel = true;
  JoinFinished();
  int generation;
  {
    // Dropping the old verdict and moving to a new generation under one lock leaves no moment at
    // which an older run could post a result for Take to mistake for this level's.
    std::lock_guard lock(m_);
    ready_.reset();
    generation = ++generation_;
  }
  auto run = std::make_unique<Run>();
  // The pointer stays good after run moves into runs_, since the Run itself stays put on the heap
  // and is erased only after its thread is joined.
  Run* self = run.get();
  run->thread = std::thread([this, self, level, generation, saved] {
    LowerThisThread();
    BenchOptions bench{o_.setUp, o_.assetDir, o_.threads, &self->cancel, LowerThisThread};
    Candidate c{{{o_.slot, level}}, std::nullopt};
    std::vector<RaceJob> jobs;
    // The simulator's seeds for the slot: the verdict is `stilts sim`'s figures for the file.
    for (int k = 0; k < o_.races; ++k)
      jobs.push_back({0, PlayerChoice{}, RaceSeed(o_.seed, o_.slot, k)});
    // The human model meets the same seeds as the autopilot. Its jobs come second, so the first
    // races results are the autopilot's and the rest the human's.
    for (int k = 0; k < o_.races; ++k) jobs.push_back({0, o_.human, RaceSeed(o_.seed, o_.slot, k)});
    std::vector<RaceResult> results;
    try {
      results = RunRaces(bench, c, jobs);
    } catch (const std::exception&) {
      // A level that loads but cannot be raced leaves the last verdict standing.
      self->done = true;
      return;
    }
    // Races skipped by a cancel leave empty results, which must not be summed.
    if (!self->cancel) {
      LevelStats a, h;
      a.index = h.index = o_.slot;
      for (size_t k = 0; k < results.size(); ++k)
        AddRace(k < static_cast<size_t>(o_.races) ? a : h, results[k]);
      DeriveLevelFigures(a);
      DeriveLevelFigures(h);
      Verdict v = Judge(o_, a, h);
      v.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - saved).count();
      std::lock_guard lock(m_);
      // Checked again under the lock, as a new save may have come in since the cancel flag was
      // read.
      if (generation == generation_) ready_ = std::move(v);
    }
    self->done = true;
  });
  runs_.push_back(std::move(run));
}

std::optional<Verdict> LiveVerdict::Take() {
  JoinFinished();
  std::lock_guard lock(m_);
  // Moving from an optional leaves it engaged, hence the reset that makes the handover happen
  // once.
  std::optional<Verdict> v = std::move(ready_);
  ready_.reset();
  return v;
}

}  // namespace stilts
