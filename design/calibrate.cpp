#include "design/calibrate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/saved_progress.h"
#include "design/simplex_search.h"
#include "headless/parallel.h"

namespace stilts {

namespace {

constexpr int kParams = 4;  // reaction, timing noise, look-ahead means; the spread scale
using Point = std::array<double, kParams>;
constexpr const char* kNames[kParams] = {"reaction time (s)", "timing noise (s)", "look-ahead (m)",
                                         "spread scale"};
constexpr Point kLo = {0.1, 0.0, 3, 0}, kHi = {0.8, 1.0, 80, 4};
// The first steps of the search: about a quarter of a plausible range each.
constexpr Point kStep = {0.04, 0.06, 4, 0.5};
constexpr double kZ95 = 1.959964;

HumanProfile ProfileAt(const HumanProfile& shape, const Point& x) {
  HumanProfile p = shape;
  p.reaction = {x[0], shape.reaction.spread * x[3]};
  p.timingNoise = {x[1], shape.timingNoise.spread * x[3]};
  p.lookAhead = {x[2], shape.lookAhead.spread * x[3]};
  return p;
}

struct LevelTally {
  int64_t attempts = 0, wins = 0;
  Clustered clustered;
  double Rate() const {
    // Half a win in one more race: a level never lost in the simulation is not certain.
    return (static_cast<double>(wins) + 0.5) / (static_cast<double>(attempts) + 1);
  }
};

class Simulation {
 public:
  Simulation(const CalibrateOptions& o, int levelCount)
      : o_(o), firstRace_(FreshInstall(o.setUp)), levels_(levelCount) {}

  /// Every simulated career under `profile`, people and race seeds drawn from `seed`: the
  /// attempts and wins on each level.
  std::vector<LevelTally> Careers(const HumanProfile& profile, uint64_t seed) {
    std::vector<std::vector<LevelTally>> per(static_cast<size_t>(o_.people));
    ParallelFor(o_.threads, o_.people, [&](int person) {
      std::vector<LevelTally>& mine = per[static_cast<size_t>(person)];
      mine.assign(static_cast<size_t>(levels_), {});
      const uint64_t who = Mix(seed, static_cast<uint64_t>(person));
      // The same person all career long: a profile without spread at the drawn values.
      const HumanModel m = profile.Person(who);
      auto fixed = std::make_shared<HumanProfile>();
      fixed->reaction = {m.reactionMean, 0};
      fixed->timingNoise = {m.releaseNoise, 0};
      fixed->lookAhead = {m.horizon, 0};
      PlayerChoice player;
      player.kind = PlayerKind::Human;
      player.profile = fixed;
      int reached = 0;
      // The start gauge carries on from one race to the next on a device: where the last start
      // tap stopped it is where the next race's gauge begins.
      float gauge = 0;
      for (int race = 0; race < o_.racesPerPerson; ++race) {
        // Past the last level the game picks one at random, as here.
        const int level =
            reached < levels_ ? reached : static_cast<int>(Mix(who, race + 7u) % levels_);
        LevelTally& t = mine[static_cast<size_t>(level)];
        // Seeded by the person, the level and the attempt on it, not by the race's place in the
        // career: two candidates whose careers part still race the same k-th try at a level, so
        // their difference is the candidates' and not the dice's.
        const uint64_t raceSeed =
            Mix(Mix(who, static_cast<uint64_t>(level) + 1), static_cast<uint64_t>(t.attempts));
        // A log starts with its install's first race.
        RaceResult r = SimulateRace(race == 0 ? firstRace_ : o_.setUp, o_.assetDir, level, raceSeed,
                                    nullptr, false, player, gauge);
        gauge = r.gaugeAngle;
        ++t.attempts;
        if (r.result == "won") {
          ++t.wins;
          if (reached < levels_) ++reached;
        }
      }
    });
    std::vector<LevelTally> total(static_cast<size_t>(levels_));
    for (const auto& p : per)
      for (size_t l = 0; l < total.size(); ++l) {
        const LevelTally& mine = p[l];
        LevelTally& t = total[l];
        t.attempts += mine.attempts;
        t.wins += mine.wins;
        t.clustered.players += mine.attempts > 0;
        t.clustered.attemptsSquared += mine.attempts * mine.attempts;
        t.clustered.winsSquared += mine.wins * mine.wins;
        t.clustered.attemptsByWins += mine.attempts * mine.wins;
      }
    races_ += static_cast<long long>(o_.people) * o_.racesPerPerson;
    ++evaluations_;
    return total;
  }

  long long races() const { return races_; }
  int evaluations() const { return evaluations_; }

 private:
  const CalibrateOptions& o_;
  const RaceWorldSetUp firstRace_;
  int levels_;
  long long races_ = 0;
  int evaluations_ = 0;
};

double LogLikelihood(const std::vector<ObservedLevel>& obs, const std::vector<LevelTally>& sim) {
  double ll = 0;
  for (const ObservedLevel& l : obs) {
    if (l.heldOut) continue;
    double p = sim[static_cast<size_t>(l.slot)].Rate();
    ll += (static_cast<double>(l.wins) * std::log(p) +
           static_cast<double>(l.attempts - l.wins) * std::log(1 - p)) /
          DesignEffect(l.attempts, l.wins, l.clustered);
  }
  return ll;
}

// The 95% Wilson interval of k wins in n attempts, as wide as n / deff independent tries give.
std::pair<double, double> Wilson(int64_t k, int64_t n, double deff) {
  if (n <= 0) return {0, 1};
  const double nn = static_cast<double>(n) / deff,
               p = static_cast<double>(k) / static_cast<double>(n), z2 = kZ95 * kZ95;
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double half = kZ95 * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / (1 + z2 / nn);
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Inverts a small symmetric matrix (Gauss-Jordan with pivoting); false when it is singular.
bool Invert(std::array<std::array<double, kParams>, kParams>& a) {
  std::array<std::array<double, kParams>, kParams> inv{};
  for (int i = 0; i < kParams; ++i) inv[i][i] = 1;
  for (int c = 0; c < kParams; ++c) {
    int pivot = c;
    for (int r = c + 1; r < kParams; ++r)
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    if (std::abs(a[pivot][c]) < 1e-12) return false;
    std::swap(a[c], a[pivot]);
    std::swap(inv[c], inv[pivot]);
    const double d = a[c][c];
    for (int k = 0; k < kParams; ++k) {
      a[c][k] /= d;
      inv[c][k] /= d;
    }
    for (int r = 0; r < kParams; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < kParams; ++k) {
        a[r][k] -= f * a[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  a = inv;
  return true;
}

}  // namespace

RaceWorldSetUp FreshInstall(RaceWorldSetUp setUp) {
  return [setUp = std::move(setUp)](World& w, const std::string& dir, uint64_t seed) {
    setUp(w, dir, seed);
    Prefs(w).SetInt(keys::FirstWallTaught, 0);
  };
}

double DesignEffect(int64_t attempts, int64_t wins, const Clustered& c) {
  if (attempts <= 0 || wins <= 0 || wins >= attempts || c.players < 2) return 1;
  const double n = static_cast<double>(attempts), r = static_cast<double>(wins) / n;
  // The ratio estimator's variance over independent players: the spread of each one's wins
  // around the rate times their attempts, with the small-sample correction for `players`.
  const double m = static_cast<double>(c.players);
  const double spread = static_cast<double>(c.winsSquared) -
                        2 * r * static_cast<double>(c.attemptsByWins) +
                        r * r * static_cast<double>(c.attemptsSquared);
  const double clustered = m / (m - 1) * spread / (n * n), independent = r * (1 - r) / n;
  return std::isfinite(clustered) ? std::max(1.0, clustered / independent) : 1;
}

CalibrateResult Calibrate(const std::vector<ObservedLevel>& obs, const CalibrateOptions& o) {
  const auto started = std::chrono::steady_clock::now();
  int levelCount = LevelCount(o.assetDir);
  if (std::none_of(obs.begin(), obs.end(),
                   [](const ObservedLevel& l) { return !l.heldOut && l.attempts > 0; }))
    throw std::invalid_argument("no level with attempts is left to fit");
  for (const ObservedLevel& l : obs)
    if (l.slot < 0 || l.slot >= levelCount || l.wins < 0 || l.wins > l.attempts)
      throw std::invalid_argument("level " + l.file + ": not a level of the list or its wins " +
                                  "are more than its attempts");
  Simulation sim(o, levelCount);
  const HumanProfile& shape = o.start;
  Point x = {shape.reaction.mean, shape.timingNoise.mean, shape.lookAhead.mean, 1.0};
  auto say = [&](const std::string& line) {
    if (o.log) o.log(line);
  };
  auto evaluate = [&](const Point& p) {
    return LogLikelihood(obs, sim.Careers(ProfileAt(shape, p), o.seed));
  };

  // A simplex climb: the parameters trade off against each other (a slow reaction and a steady
  // hand make the same player), and one parameter moved at a time stalls on that ridge.
  SimplexOptions search;
  search.lo.assign(kLo.begin(), kLo.end());
  search.hi.assign(kHi.begin(), kHi.end());
  search.step.assign(kStep.begin(), kStep.end());
  search.maxEvaluations = o.maxEvaluations;
  auto asPoint = [](const std::vector<double>& v) {
    Point p{};
    std::copy(v.begin(), v.end(), p.begin());
    return p;
  };
  SimplexResult climbed = ClimbSimplex(
      std::vector<double>(x.begin(), x.end()), search,
      [&](const std::vector<double>& v) { return evaluate(asPoint(v)); },
      [&](const std::vector<double>& v, double value) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "  reaction %.3f s  noise %.3f s  look-ahead %.1f m  spread x%.2f   "
                      "log-likelihood %.2f",
                      v[0], v[1], v[2], v[3], value);
        say(line);
      });
  x = asPoint(climbed.best);
  const double best = climbed.value;

  // The model's rates at the estimate, on people and seeds the search never saw.
  const HumanProfile fitted = ProfileAt(shape, x);
  const std::vector<LevelTally> at = sim.Careers(fitted, Mix(o.seed, 0xf17));
  // The rates' slopes by central differences of the first step's size.
  std::array<std::vector<double>, kParams> slope;
  Point h = kStep;
  for (int j = 0; j < kParams; ++j) {
    Point up = x, down = x;
    up[j] = std::min(kHi[j], x[j] + h[j]);
    down[j] = std::max(kLo[j], x[j] - h[j]);
    std::vector<LevelTally> a = sim.Careers(ProfileAt(shape, up), o.seed),
                            b = sim.Careers(ProfileAt(shape, down), o.seed);
    slope[j].resize(static_cast<size_t>(levelCount));
    for (int l = 0; l < levelCount; ++l)
      slope[j][static_cast<size_t>(l)] =
          (a[static_cast<size_t>(l)].Rate() - b[static_cast<size_t>(l)].Rate()) / (up[j] - down[j]);
  }
  // Fisher information of the binomial model over the fitted levels.
  std::array<std::array<double, kParams>, kParams> info{};
  double observedAttempts = 0, simulatedAttempts = 0;
  for (const ObservedLevel& l : obs) {
    if (l.heldOut || l.attempts == 0) continue;
    const size_t s = static_cast<size_t>(l.slot);
    const double p = at[s].Rate(), n = static_cast<double>(l.attempts) /
                                       DesignEffect(l.attempts, l.wins, l.clustered);
    observedAttempts += n;
    simulatedAttempts += static_cast<double>(at[s].attempts) /
                         DesignEffect(at[s].attempts, at[s].wins, at[s].clustered);
    for (int i = 0; i < kParams; ++i)
      for (int k = 0; k < kParams; ++k) info[i][k] += n * slope[i][s] * slope[k][s] / (p * (1 - p));
  }
  // A parameter the rates do not move is unknown: a tiny ridge keeps the others' intervals.
  for (int i = 0; i < kParams; ++i) info[i][i] += 1e-6 / (kStep[i] * kStep[i]);
  std::array<std::array<double, kParams>, kParams> cov = info;
  if (!Invert(cov))
    for (auto& row : cov) row.fill(0);
  // The simulated rates carry their own error: as many simulated attempts as observed double
  // the estimate's variance.
  const double widen = 1 + observedAttempts / std::max(simulatedAttempts, 1.0);
  for (auto& row : cov)
    for (double& c : row) c *= widen;

  CalibrateResult r;
  r.profile = fitted;
  for (int j = 0; j < kParams; ++j) {
    const double half = kZ95 * std::sqrt(std::max(cov[j][j], 0.0));
    r.parameters.push_back(
        {kNames[j], x[j], std::max(kLo[j], x[j] - half), std::min(kHi[j], x[j] + half)});
  }
  for (const ObservedLevel& l : obs) {
    LevelFit f;
    f.observed = l;
    const size_t s = static_cast<size_t>(l.slot);
    f.rate = l.attempts ? static_cast<double>(l.wins) / static_cast<double>(l.attempts) : 0;
    f.designEffect = DesignEffect(l.attempts, l.wins, l.clustered);
    f.simulatedDesignEffect = DesignEffect(at[s].attempts, at[s].wins, at[s].clustered);
    std::tie(f.rateLo, f.rateHi) = Wilson(l.wins, l.attempts, f.designEffect);
    f.simulatedAttempts = at[s].attempts;
    f.predicted = at[s].attempts ? static_cast<double>(at[s].wins) / at[s].attempts : 0;
    // The smoothed rate: a level the careers seldom reach is uncertain, not certain at 0.
    const double smooth = at[s].Rate();
    double var =
        smooth * (1 - smooth) / (static_cast<double>(at[s].attempts) + 1) * f.simulatedDesignEffect;
    for (int i = 0; i < kParams; ++i)
      for (int k = 0; k < kParams; ++k) var += slope[i][s] * cov[i][k] * slope[k][s];
    const double half = kZ95 * std::sqrt(var);
    f.predictedLo = std::max(0.0, f.predicted - half);
    f.predictedHi = std::min(1.0, f.predicted + half);
    // The band a level's observed rate falls in when the model is right: the model's error and
    // the observation's own (binomial, widened by its players' clustering) together.
    const double q = std::clamp(f.predicted, 0.01, 0.99);
    const double band =
        kZ95 * std::sqrt(var + q * (1 - q) * f.designEffect /
                                   std::max<double>(static_cast<double>(l.attempts), 1));
    f.unexplained = l.attempts > 0 && std::abs(f.rate - f.predicted) > band;
    r.levels.push_back(f);
  }
  r.logLikelihood = best;
  r.evaluations = sim.evaluations();
  r.races = sim.races();
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return r;
}

nlohmann::ordered_json ProfileJson(const CalibrateResult& r) {
  auto param = [&](const HumanProfile::Spread& s, int j) {
    const ParameterFit& f = r.parameters.at(static_cast<size_t>(j));
    const ParameterFit& scale = r.parameters.at(3);
    const double shape = scale.value > 0 ? s.spread / scale.value : 0;
    return nlohmann::ordered_json{{"mean", s.mean},
                                  {"spread", s.spread},
                                  {"interval", {f.lo, f.hi}},
                                  {"spreadInterval", {shape * scale.lo, shape * scale.hi}}};
  };
  nlohmann::ordered_json out;
  out["reaction"] = param(r.profile.reaction, 0);
  out["timingNoise"] = param(r.profile.timingNoise, 1);
  out["lookAhead"] = param(r.profile.lookAhead, 2);
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelFit& l : r.levels)
    levels.push_back({{"level", l.observed.file},
                      {"slot", l.observed.slot},
                      {"heldOut", l.observed.heldOut},
                      {"attempts", l.observed.attempts},
                      {"wins", l.observed.wins},
                      {"observed", {l.rate, l.rateLo, l.rateHi}},
                      {"predicted", {l.predicted, l.predictedLo, l.predictedHi}},
                      {"designEffect", {l.designEffect, l.simulatedDesignEffect}},
                      {"unexplained", l.unexplained}});
  out["fit"] = {
      {"spreadScale", {r.parameters.at(3).value, r.parameters.at(3).lo, r.parameters.at(3).hi}},
      {"logLikelihood", r.logLikelihood},
      {"evaluations", r.evaluations},
      {"races", r.races},
      {"levels", levels}};
  return out;
}

}  // namespace stilts
