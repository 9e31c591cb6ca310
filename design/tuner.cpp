/*
 * Searches for knob values that bring the measured win rates and race times inside their target
 * bands. TuneLevel and TuneDrive each describe their case as a Problem, and Search::Run works on
 * that alone: it races the starting values, lets Coordinate or Evolution move them, and tries the
 * outcome again on other seeds. Both searches go through Score, which remembers what it has
 * measured, and Evaluate, which does the racing and turns figures into a loss where lower is
 * better. The report functions then only read the finished TuneResult.
 */
#include "design/tuner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "data/data_node.h"
#include "data/level_data.h"
#include "data/tuning.h"

namespace stilts {

namespace {

using Json = nlohmann::ordered_json;

// Standard errors between a figure and a band's edge before more races would not move it across.
constexpr double kSettledZ = 2.5;

// What a search tunes: its knobs, the levels it races, and how values become a candidate (none
// when they break a rule) and a document.
struct Problem {
  // Value vectors run parallel to this one: element k of each is the setting of knobs[k].
  std::vector<Knob> knobs;
  // A job's level is an index into this list, so make must fill Candidate::levels in the same
  // order.
  std::vector<int> slots;
  std::function<std::optional<Candidate>(const std::vector<double>&)> make;
  std::function<Json(const std::vector<double>&)> write;
  /// Why `make` refused these values, in a designer's words; may be empty.
  std::function<std::string(const std::vector<double>&)> whyNot;
};

// Each band narrowed by `margin` of win rate (and a second per 0.01), so a result found near an
// edge on the search seeds is pushed inside before it is tried on fresh ones again.
std::vector<Target> Narrowed(const std::vector<Target>& targets, double margin) {
  std::vector<Target> out = targets;
  for (Target& t : out) {
    Range& w = t.band.win;
    // At most a quarter of the band goes from each side, so half of it is left. With a win band of
    // 0.25 to 0.45, a margin of 0.04 gives 0.29 to 0.41, while a margin of 0.08 is cut to 0.05 and
    // gives 0.30 to 0.40.
    double room = std::min(margin, (w.hi - w.lo) / 4);
    // A limit at 0 or 1 cannot be overstepped by a win rate, so it needs no margin.
    if (w.lo > 0) w.lo += room;
    if (w.hi < 1) w.hi -= room;
    t.band.botMax -= room;
    t.band.seconds.lo += 100 * room;
    t.band.seconds.hi -= 100 * room;
  }
  return out;
}

// Keeps references to the problem, the options and the result, all of which must outlive it.
// Progress goes straight into the result, so the race and candidate counts there also serve as the
// search's budget meter.
class Search {
 public:
  Search(const Problem& p, const TuneOptions& o, TuneResult& r) : p_(p), o_(o), r_(r) {}

  // Races `values` on the run's seeds (or `seed`), more only where a figure is unsettled.
  std::optional<Measured> Evaluate(const std::vector<double>& values,
                                   const std::vector<Target>& targets, uint64_t seed, int first,
                                   int most, bool count = true) {
    // Refused values cost no races and are not counted as a candidate.
    std::optional<Candidate> c = p_.make(values);
    if (!c) return std::nullopt;
    if (count) ++r_.candidates;
    const size_t levels = p_.slots.size(), nt = targets.size();
    Measured m;
    m.stats.assign(levels, std::vector<LevelStats>(nt));
    // Both counts are per level and target. With first 50, batch 50 and most 200, a level that
    // stays unsettled goes through 50, 100, 150 and 200, and each batch takes up the race index
    // where the last one ended, so no seed is raced twice.
    std::vector<int> raced(levels, 0), want(levels, first);
    for (;;) {
      std::vector<RaceJob> jobs;
      std::vector<std::pair<size_t, size_t>> of;  // level, target of each job
      for (size_t l = 0; l < levels; ++l)
        for (size_t t = 0; t < nt; ++t)
          for (int i = raced[l]; i < want[l]; ++i) {
            jobs.push_back(
                {static_cast<int>(l), targets[t].player, RaceSeed(seed, p_.slots[l], i)});
            of.push_back({l, t});
          }
      // A level that has settled or reached its most has want equal to raced and adds no jobs;
      // once that holds for all levels, the loop ends.
      if (jobs.empty()) break;
      std::vector<RaceResult> results = RunRaces(o_.bench, *c, jobs);
      for (size_t k = 0; k < results.size(); ++k)
        AddRace(m.stats[of[k].first][of[k].second], results[k]);
      for (size_t l = 0; l < levels; ++l) {
        raced[l] = want[l];
        bool settled = true;
        for (size_t t = 0; t < nt; ++t) {
          DeriveLevelFigures(m.stats[l][t]);
          settled = settled && Settled(targets[t].band, m.stats[l][t], kSettledZ);
        }
        // One unsettled target brings more races for every target of the level, which keeps them
        // on the same set of seeds.
        if (!settled && want[l] < most) want[l] = std::min(most, want[l] + o_.batch);
      }
      m.races += static_cast<int>(jobs.size());
    }
    m.inside = m.settled = true;
    for (size_t l = 0; l < levels; ++l)
      for (size_t t = 0; t < nt; ++t) {
        const Band& b = targets[t].band;
        const LevelStats& s = m.stats[l][t];
        // Outside weighs ten times the pull towards the middle that leaves room on fresh seeds.
        double width = std::max(b.win.hi - b.win.lo, 0.05);
        // The pull towards the middle applies to the first target only. For a band of 0.25 to 0.45
        // and a rate of 0.40, off is 0.05 / 0.2 = 0.25, which adds 0.05 to the loss. The floor on
        // the width keeps a very narrow band from dividing by almost nothing.
        double off = std::abs(s.playerWinRate - std::clamp(b.win.Mid(), 0.0, 1.0)) / width;
        m.loss += 10 * Violation(b, s) + (t == 0 ? 0.2 * off : 0);
        m.inside = m.inside && Inside(b, s);
        m.settled = m.settled && Settled(b, s, kSettledZ);
      }
    // Averaged over levels but summed over targets, so the number of slots does not change the
    // scale of the loss.
    m.loss /= static_cast<double>(levels);
    if (count) r_.racesEvaluated += m.races;
    return m;
  }

  std::optional<Measured> Score(const std::vector<double>& x, const std::vector<Target>& targets) {
    auto key = std::make_pair(x, targets.front().band.win.lo);
    // Going back to values already tried costs neither races nor a candidate. Refusals are
    // remembered too, as an empty optional.
    if (auto it = memo_.find(key); it != memo_.end()) return it->second;
    std::optional<Measured> m = Evaluate(x, targets, o_.seed, o_.batch, o_.maxRaces);
    memo_[key] = m;
    return m;
  }

  // Being inside is not enough on its own: the figures must also be far enough from the edges that
  // a lucky batch does not end the search.
  bool Done(const Measured& m) const { return m.inside && m.settled; }
  // Another candidate could take its most races and leave no room to confirm the result.
  bool OverBudget() const {
    // One slot and two targets with maxRaces 400 and confirmRaces 800 set aside (400 + 800) * 2 =
    // 2400 races, so the search stops once fewer than that are left.
    const long perRace = static_cast<long>(p_.slots.size() * o_.targets.size());
    return r_.racesEvaluated + (o_.maxRaces + o_.confirmRaces) * perRace > o_.budget;
  }

  // Makes y the current point and records the step. The change is worded first, because it needs
  // the old values that x loses right after.
  void Accept(std::vector<double>& x, Measured& cur, const std::vector<double>& y,
              const Measured& m) {
    std::string change;
    for (size_t k = 0; k < x.size(); ++k)
      if (y[k] != x[k]) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s%s %g -> %g", change.empty() ? "" : ", ",
                      p_.knobs[k].Name().c_str(), x[k], y[k]);
        change += buf;
      }
    x = y;
    cur = m;
    r_.path.push_back({r_.candidates, change, m});
    if (o_.log) o_.log(change);
  }

  // Tries one knob at a time, up and then down, and keeps the first move that lowers the loss.
  // When a whole pass over the knobs gains nothing, the steps are halved, and the search gives up
  // once each step is finer than its knob's grid.
  void Coordinate(std::vector<double>& x, Measured& cur, const std::vector<Target>& targets) {
    std::vector<double> step;
    // A knob with a range of 6 starts with a step of 1.5. On a grain of 0.05 it is halved down to
    // 0.09375, and the next halving, to about 0.047, counts as too fine.
    for (const Knob& k : p_.knobs) step.push_back((k.hi - k.lo) / 4);
    while (!Done(cur) && !OverBudget()) {
      bool improved = false;
      for (size_t k = 0; k < x.size() && !Done(cur) && !OverBudget(); ++k)
        for (double dir : {1.0, -1.0}) {
          std::vector<double> y = x;
          y[k] = Snap(p_.knobs[k], x[k] + dir * step[k]);
          // A knob already at the end of its range, or a step lost in rounding to the grid, leaves
          // nothing new to race.
          if (y[k] == x[k]) continue;
          if (OverBudget()) break;
          std::optional<Measured> m = Score(y, targets);
          // The small threshold asks for a real gain, so rounding in the loss cannot pass for
          // progress.
          if (m && m->loss < cur.loss - 1e-9) {
            Accept(x, cur, y, *m);
            improved = true;
            break;
          }
        }
      if (improved) continue;
      bool any = false;
      for (size_t k = 0; k < step.size(); ++k) {
        step[k] /= 2;
        any = any || step[k] >= p_.knobs[k].grain;
      }
      if (!any) break;
    }
  }

  // Moves all knobs at once by random amounts around the current point and keeps a try only if it
  // lowers the loss. The step size adapts: it grows after a success and shrinks after a failure.
  void Evolution(std::vector<double>& x, Measured& cur, const std::vector<Target>& targets) {
    // The generator is seeded from the run's seed, so the same options repeat the same sequence of
    // tries.
    std::mt19937_64 rng(Mix(o_.seed, 0x5eedULL));
    std::normal_distribution<double> normal(0, 1);
    double sigma = 0.25;  // of each knob's range
    int tries = 0;
    // The step never shrinks below a few grains: the noise between seeds is coarser than that.
    while (!Done(cur) && !OverBudget() && tries < 120) {
      ++tries;
      std::vector<double> y = x;
      for (size_t k = 0; k < x.size(); ++k)
        y[k] = Snap(p_.knobs[k], x[k] + sigma * (p_.knobs[k].hi - p_.knobs[k].lo) * normal(rng));
      // A try that snaps back onto the current point still counts towards the limit, but says
      // nothing about the step size and leaves it alone.
      if (y == x) continue;
      std::optional<Measured> m = Score(y, targets);
      if (m && m->loss < cur.loss - 1e-9) {
        Accept(x, cur, y, *m);
        // In logarithms a success adds 0.8 and a failure takes 0.2, so one success and four
        // failures cancel out. From 0.25, a failure gives about 0.205, and a success about 0.556,
        // which the clamp below holds at 0.5.
        sigma *= std::exp(0.8);
      } else {
        sigma *= std::exp(-0.2);  // one success in five keeps the step
      }
      sigma = std::clamp(sigma, 0.03, 0.5);
    }
  }

  void Run() {
    auto start = std::chrono::steady_clock::now();
    std::vector<double> x;
    for (const Knob& k : p_.knobs) x.push_back(k.base);
    r_.knobs = p_.knobs;
    r_.before = x;
    r_.slots = p_.slots;
    std::optional<Measured> first = Score(x, o_.targets);
    // Without a valid starting point there is no loss to improve on, so the run ends here with the
    // values unchanged and no output document written.
    if (!first) {
      r_.why = "the level as given breaks a fairness rule";
      if (p_.whyNot) r_.why += ": " + p_.whyNot(x);
      r_.after = x;
      return;
    }
    r_.start = *first;
    Measured cur = *first;
    // Up to three rounds: a result that does not hold on fresh seeds is searched again inside
    // a narrower band.
    for (int round = 0; round < 3 && !r_.accepted; ++round) {
      // The margin is 0 in the first round, so that one searches the bands as given; the later two
      // use 0.04 and 0.08.
      std::vector<Target> targets = Narrowed(o_.targets, 0.04 * round);
      if (round > 0) {
        if (OverBudget()) {
          r_.why = "the search ran out of races before the band";
          break;
        }
        // These values have passed make before, and make does not look at the targets, so a result
        // is there to dereference.
        cur = *Score(x, targets);
      }
      if (o_.search == SearchKind::Coordinate)
        Coordinate(x, cur, targets);
      else
        Evolution(x, cur, targets);
      if (!Done(cur)) {
        r_.why = OverBudget() ? "the search ran out of races before the band"
                              : "the search found nothing better within the knobs' room";
        break;
      }
      r_.best = cur;
      // First and most are equal, so each level gets exactly confirmRaces per target on seeds the
      // search did not tune to. The result is held to the original bands, not the narrowed ones,
      // and has to be inside them but not settled.
      std::optional<Measured> c =
          Evaluate(x, o_.targets, Mix(o_.seed, 0xf7e5ULL), o_.confirmRaces, o_.confirmRaces);
      r_.confirm = *c;
      r_.accepted = c->inside;
      if (!r_.accepted) r_.why = "it did not hold on fresh seeds";
    }
    // An earlier round may have left its reason here.
    if (r_.accepted) r_.why.clear();
    // Not accepted: the best the search reached, for the caller to go on from.
    if (!r_.accepted) r_.best = cur;
    r_.after = x;
    // Written for an unaccepted result as well, so callers must look at accepted before they take
    // the document as tuned.
    r_.output = p_.write(x);
    r_.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  const Problem& p_;
  const TuneOptions& o_;
  TuneResult& r_;
  std::map<std::pair<std::vector<double>, double>, std::optional<Measured>> memo_;
};

Json FigureJson(const LevelStats& s) {
  return Json{{"races", s.races},
              {"playerWinRate", s.playerWinRate},
              {"botWinRates", s.botWinRates},
              {"meanRaceSeconds", s.meanRaceSeconds},
              {"stuckRaces", s.stuckRaces}};
}

// A measurement that did not take place has no stats and comes out with an empty levels array, as
// confirm does when the search did not reach the band.
Json MeasuredJson(const Measured& m, const TuneResult& r, const TuneOptions& o) {
  Json levels = Json::array();
  for (size_t l = 0; l < m.stats.size(); ++l) {
    Json targets = Json::array();
    for (size_t t = 0; t < m.stats[l].size(); ++t) {
      Json f = FigureJson(m.stats[l][t]);
      f["player"] = PlayerKindName(o.targets[t].player.kind);
      targets.push_back(f);
    }
    levels.push_back(Json{{"level", r.slots[l]}, {"targets", targets}});
  }
  return Json{{"races", m.races}, {"inside", m.inside}, {"loss", m.loss}, {"levels", levels}};
}

std::string Figures(const LevelStats& s) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "win %5.1f%%  bots %4.1f/%4.1f/%4.1f%%  %5.1f s  stuck %d  (%d)",
                100 * s.playerWinRate, 100 * s.botWinRates[0], 100 * s.botWinRates[1],
                100 * s.botWinRates[2], s.meanRaceSeconds, s.stuckRaces, s.races);
  return buf;
}

}  // namespace

// The same reserve that OverBudget holds back: the most races of one candidate plus the confirming
// ones, for each level and target.
long MinimumBudget(const TuneOptions& o, int levels) {
  return (static_cast<long>(o.maxRaces) + o.confirmRaces) * levels *
         static_cast<long>(o.targets.size());
}

TuneResult TuneLevel(const Json& level, const std::string& file, int slot, const TuneOptions& o) {
  Tuning tuning = LoadTuning(o.bench.assetDir);
  Problem p;
  p.knobs = LevelKnobs(level, o.moves);
  p.slots = {slot};
  // The lambdas hold p, the level and the tuning by reference, so p may only be used within this
  // call; the search finishes before it returns.
  p.write = [&](const std::vector<double>& v) { return ApplyKnobs(level, p.knobs, v); };
  p.whyNot = [&](const std::vector<double>& v) {
    try {
      // Dumping and parsing turns the ordered document into plain JSON, and the record is then
      // checked just as make checks it, so the reason given matches the refusal.
      LevelData record = ParseLevelData(nlohmann::json::parse(p.write(v).dump()), file);
      std::vector<std::string> problems = FairnessProblems(record, tuning, o.rules);
      std::string why = problems.empty() ? "" : problems.front();
      if (problems.size() > 1) why += " (and " + std::to_string(problems.size() - 1) + " more)";
      return why;
    } catch (const DataError& e) {
      return std::string(e.what());
    }
  };
  p.make = [&](const std::vector<double>& v) -> std::optional<Candidate> {
    nlohmann::json plain = nlohmann::json::parse(p.write(v).dump());
    std::shared_ptr<LevelData> record;
    try {
      record = std::make_shared<LevelData>(ParseLevelData(plain, file));
    } catch (const DataError&) {
      return std::nullopt;  // moved past a loader's limit (too many tiles, say): never raced
    }
    if (!FairnessProblems(*record, tuning, o.rules).empty()) return std::nullopt;
    return Candidate{{{slot, record}}, o.drive};
  };
  TuneResult r;
  Search(p, o, r).Run();
  return r;
}

TuneResult TuneDrive(const Json& tuningDoc, const TuneOptions& o) {
  Problem p;
  p.knobs = DriveKnobs(tuningDoc);
  // The drive is shared by all levels, so each candidate is raced on every slot. The levels stay
  // as they are, which is why make passes null records and has no rule to refuse by.
  for (int i = 0; i < LevelCount(o.bench.assetDir); ++i) p.slots.push_back(i);
  p.write = [&](const std::vector<double>& v) { return ApplyDriveKnobs(tuningDoc, p.knobs, v); };
  p.make = [&](const std::vector<double>& v) -> std::optional<Candidate> {
    Candidate c;
    for (int s : p.slots) c.levels.push_back({s, nullptr});
    // The order of the values is that of DriveKnobs: acceleration, force, then the legs' shrink
    // speed.
    c.drive =
        PlayerDrive{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    return c;
  };
  TuneResult r;
  Search(p, o, r).Run();
  return r;
}

Json TuneReportJson(const TuneResult& r, const TuneOptions& o) {
  Json knobs = Json::array();
  for (size_t k = 0; k < r.knobs.size(); ++k)
    if (r.before[k] != r.after[k])
      knobs.push_back(
          Json{{"knob", r.knobs[k].Name()}, {"before", r.before[k]}, {"after", r.after[k]}});
  Json path = Json::array();
  // The win rate shown per step is that of the first target on the first slot, while the loss
  // covers them all.
  for (const PathStep& s : r.path)
    path.push_back(Json{{"candidate", s.candidate},
                        {"change", s.change},
                        {"loss", s.measured.loss},
                        {"playerWinRate", s.measured.stats[0][0].playerWinRate}});
  Json targets = Json::array();
  // A band that judges wins only reports null for the other two limits, so readers do not take
  // unused numbers for targets.
  for (const Target& t : o.targets)
    targets.push_back(Json{{"player", PlayerKindName(t.player.kind)},
                           {"win", ToString(t.band.win)},
                           {"botMax", t.band.winOnly ? Json() : Json(t.band.botMax)},
                           {"seconds", t.band.winOnly ? Json() : Json(ToString(t.band.seconds))}});
  return Json{{"accepted", r.accepted},
              {"why", r.why},
              {"search", o.search == SearchKind::Coordinate ? "coordinate" : "evolution"},
              {"seed", o.seed},
              {"targets", targets},
              {"candidates", r.candidates},
              {"racesEvaluated", r.racesEvaluated},
              {"wallSeconds", r.wallSeconds},
              {"threads", o.bench.threads},
              {"before", MeasuredJson(r.start, r, o)},
              {"after", MeasuredJson(r.best, r, o)},
              {"confirm", MeasuredJson(r.confirm, r, o)},
              {"moved", knobs},
              {"path", path}};
}

std::string TuneReportText(const TuneResult& r, const TuneOptions& o) {
  std::ostringstream out;
  char buf[256];
  out << (r.accepted ? "accepted" : "not accepted: " + r.why) << "\n";
  for (size_t l = 0; l < r.slots.size(); ++l)
    for (size_t t = 0; t < o.targets.size(); ++t) {
      const char* who = PlayerKindName(o.targets[t].player.kind);
      std::snprintf(buf, sizeof buf, "level %d, %s (band win %s)\n", r.slots[l], who,
                    ToString(o.targets[t].band.win).c_str());
      out << buf;
      // Each of the three measurements may be empty: all of them when the starting values were
      // refused, and the fresh one when nothing came to be confirmed.
      if (l < r.start.stats.size()) out << "  before   " << Figures(r.start.stats[l][t]) << "\n";
      if (l < r.best.stats.size()) out << "  after    " << Figures(r.best.stats[l][t]) << "\n";
      if (l < r.confirm.stats.size())
        out << "  fresh    " << Figures(r.confirm.stats[l][t]) << "\n";
    }
  out << "moved:\n";
  for (size_t k = 0; k < r.knobs.size(); ++k)
    if (r.before[k] != r.after[k]) {
      std::snprintf(buf, sizeof buf, "  %-26s %8g -> %g\n", r.knobs[k].Name().c_str(), r.before[k],
                    r.after[k]);
      out << buf;
    }
  out << "path:\n";
  for (const PathStep& s : r.path) {
    // The change goes on unbounded: a step that moves every knob outruns any buffer.
    std::snprintf(buf, sizeof buf, "  candidate %3d  loss %.3f  win %5.1f%%  ", s.candidate,
                  s.measured.loss, 100 * s.measured.stats[0][0].playerWinRate);
    out << buf << s.change << "\n";
  }
  std::snprintf(buf, sizeof buf, "%d candidates, %ld races in %.1f s on %d threads\n", r.candidates,
                r.racesEvaluated, r.wallSeconds, o.bench.threads);
  out << buf;
  return out.str();
}

}  // namespace stilts
