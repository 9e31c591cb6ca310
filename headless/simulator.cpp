/*
 * Plays many independent races in parallel, sums them per level, and checks and merges the reports
 * of runs split into shards. RunSimulation numbers the races of the whole run, plays its shard's
 * part through SimulateRace, then folds the results with AddRace and finishes with
 * DeriveLevelFigures. Race seeds depend on the run's seed, level and race number, not on shard or
 * thread, which is what lets merged shards stand for one whole run. MergeShards therefore works on
 * raw counts and times and derives the figures again at the end.
 */
#include "headless/simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "content/game.h"
#include "data/limits.h"
#include "data/tuning.h"
#include "headless/parallel.h"
#include "race/game_manager.h"
#include "race/speed_pointer.h"

namespace stilts {

// Combines two values into one well-scattered seed; unsigned arithmetic wraps by definition. Only
// a is multiplied in the first step, so swapping the arguments gives a different start value.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9e3779b97f4a7c15ull + b + 0x632be59bd9b4e019ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The race number counts within its level, so race 0 of level 3 gets the same seed whether that
// level is run alone, with the others or in another shard.
uint64_t RaceSeed(uint64_t runSeed, int level, int race) {
  return Mix(Mix(runSeed, static_cast<uint64_t>(level)), static_cast<uint64_t>(race));
}

int LevelCount(const std::string& assetDir) {
  return static_cast<int>(LoadTuning(assetDir).levels.size());
}

// Each call builds its own World, finger and driver. The race advances in fixed steps of 1/60
// second until the driver reports a result or the frame limit is reached.
RaceResult SimulateRace(const RaceWorldSetUp& setUp, const std::string& assetDir, int level,
                        uint64_t seed, long long* frames, bool watchAds, const PlayerChoice& player,
                        float gaugeAngle) {
  World w(WorldConfig{seed, false});
  w.log().SetCapture(false);
  setUp(w, assetDir, seed);
  GameManager* gm = GameManager::Instance(w);
  gm->LoadLevelOverride = level;
  if (SpeedPointer* gauge =
          gm->pointer ? gm->pointer->GetComponentInChildren<SpeedPointer>(true) : nullptr)
    gauge->angle += gaugeAngle;

  std::unique_ptr<RaceFinger> finger = MakePlayer(player, seed);
  RaceResult result;
  bool done = false;
  // The driver reports from within a frame; the callback copies the result out, and the loop below
  // stops before the next frame.
  RaceDriver driver(*finger, [&](const RaceResult& r) {
    result = r;
    done = true;
  });
  driver.watchAds = watchAds;
  w.SetInputSource(&driver);
  long long n = 0;
  for (; !done && n < limits::kRaceSeconds * 60; ++n) w.Frame(1.0f / 60.0f);
  // The driver never reported, so only these fields are filled. raceSeconds stays 0, and AddRace
  // keeps that zero out of the race times.
  if (!done) {
    result.result = "stuck";
    result.anyStuck = true;
    result.levelIndex = level;
  }
  if (frames) *frames = n;
  return result;
}

void AddRace(LevelStats& st, const RaceResult& res) {
  ++st.races;
  // A stuck race has no winner worth counting: every race is either won by one racer or stuck.
  const bool stuck = res.anyStuck || res.result == "stuck";
  st.stuckRaces += stuck;
  if (!stuck && res.winnerIndex == 0) ++st.wins;
  // winnerIndex 1 to 3 maps to slots 0 to 2. A race that is not stuck but has no winner is counted
  // nowhere, which LevelCountsError then notices as a sum that falls short.
  if (!stuck && res.winnerIndex >= 1 && res.winnerIndex <= 3) ++st.botWins[res.winnerIndex - 1];
  // This test looks at the result alone, unlike the stuck flag above: a race the player won while
  // a bot got stuck counts as stuck but still gives a time.
  if (res.result != "stuck") st.raceTimes.push_back(res.raceSeconds);
  st.coinsPaid += res.coinsPaid;
}

void DeriveLevelFigures(LevelStats& st) {
  std::sort(st.raceTimes.begin(), st.raceTimes.end());
  // At least 1, because a shard may hold no race of a level. Time figures are divided by the
  // number of times instead, which can be smaller than the number of races.
  double n = std::max(st.races, 1);
  st.playerWinRate = st.wins / n;
  for (int b = 0; b < 3; ++b) st.botWinRates[b] = st.botWins[b] / n;
  st.meanCoinsPaid = static_cast<double>(st.coinsPaid) / n;
  st.meanRaceSeconds = st.p90RaceSeconds = 0;
  const std::vector<double>& times = st.raceTimes;
  if (times.empty()) return;
  // Summed in ascending order, so any split of the races gives the same bits.
  double sum = 0;
  for (double t : times) sum += t;
  st.meanRaceSeconds = sum / static_cast<double>(times.size());
  // Nearest-rank percentile as a zero-based index: 15 times give ceil(13.5) - 1 = 13, the 14th
  // fastest; 5 times give 4, the slowest.
  size_t k = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1;
  st.p90RaceSeconds = times[std::min(k, times.size() - 1)];
}

namespace {

double UnixSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

SimReport RunSimulation(const SimOptions& o) {
  if (!o.setUp)
    throw std::logic_error("RunSimulation: SimOptions::setUp is empty; pass SetUpSimulatedRace");
  if (o.shardCount < 1 || o.shardIndex < 0 || o.shardIndex >= o.shardCount)
    throw std::invalid_argument("RunSimulation: shard " + std::to_string(o.shardIndex) + "/" +
                                std::to_string(o.shardCount) + " is not one of 0..n-1 of n");
  auto start = std::chrono::steady_clock::now();
  const double startedAt = UnixSeconds();
  const std::clock_t cpuAtStart = std::clock();
  ValidateGameData(o.assetDir);
  std::vector<int> levels;
  // A level of 0 or more plays just that one; a negative value plays them all.
  if (o.level >= 0)
    levels.push_back(o.level);
  else
    for (int i = 0, n = LevelCount(o.assetDir); i < n; ++i) levels.push_back(i);

  // Races of the whole run are numbered level by level; a shard takes every n-th, which spreads
  // every level over the shards.
  const int whole = static_cast<int>(levels.size()) * o.racesPerLevel;
  // With 2 levels of 5 races, shard 1 of 3 takes races 1, 4 and 7. Dividing by 5 gives level
  // positions 0, 0 and 1, and the remainder gives races 1, 4 and 2 within them.
  std::vector<int> mine;
  for (int i = o.shardIndex; i < whole; i += o.shardCount) mine.push_back(i);
  const int total = static_cast<int>(mine.size());
  // Sized before the workers start, so each writes only its own slot k and needs no lock. The
  // order of results does not depend on which race ends first.
  std::vector<RaceResult> results(total);
  std::vector<long long> frames(total);
  std::atomic<int> done{0};
  const int threads = ParallelFor(o.threads, total, [&](int k) {
    int i = mine[k];
    int level = levels[i / o.racesPerLevel];
    uint64_t seed = RaceSeed(o.seed, level, i % o.racesPerLevel);
    results[k] = SimulateRace(o.setUp, o.assetDir, level, seed, &frames[k], o.watchAds, o.player);
    // fetch_add returns the old value, hence the + 1. The callback runs inside the worker's task,
    // so it must cope with calls from several threads.
    int d = done.fetch_add(1) + 1;
    if (o.progress) o.progress(d, total);
  });

  SimReport report;
  report.seed = o.seed;
  report.player = o.player.kind;
  report.profile = ProfileName(o.player);
  report.racesPerLevel = o.racesPerLevel;
  report.watchAds = o.watchAds;
  report.dataHash = DataFilesHash(o.assetDir);
  report.version = BuildVersion();
  report.shardIndex = o.shardIndex;
  report.shardCount = o.shardCount;
  report.races = total;
  report.threads = threads;
  for (long long f : frames) report.simulatedFrames += f;
  report.simulatedSeconds = static_cast<double>(report.simulatedFrames) / 60.0;
  // Every level gets an entry, even one this shard ran no race of. All shards then list the same
  // levels in the same order, which identity compares and MergeShards relies on.
  for (int level : levels) {
    LevelStats st;
    st.index = level;
    report.levels.push_back(st);
  }
  // Indexes by position in the level list, not by level number: a run of level 7 alone has its
  // entry at position 0.
  for (int k = 0; k < total; ++k) AddRace(report.levels[mine[k] / o.racesPerLevel], results[k]);
  for (LevelStats& st : report.levels) DeriveLevelFigures(st);
  report.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report.startedAt = startedAt;
  report.endedAt = UnixSeconds();
  // The process's CPU time over all its threads.
  report.cpuSeconds = static_cast<double>(std::clock() - cpuAtStart) / CLOCKS_PER_SEC;
  return report;
}

// The values follow the order in which RunIdentity declares its fields. Shard numbers, threads and
// times stay out, since they differ between shards of one run.
RunIdentity SimReport::identity() const {
  RunIdentity id{seed, player, profile, racesPerLevel, {}, watchAds, dataHash, version};
  for (const LevelStats& l : levels) id.levels.push_back(l.index);
  return id;
}

namespace {

// How many of the races [from, to) of the whole run fall to shard `index` of `count`.
long long ShareOf(long long from, long long to, int index, int count) {
  // Counts the shard's races below end, so a range is the difference of two counts. For races 5 to
  // 9 and shard 1 of 3, upTo(10) is 3 (1, 4, 7) and upTo(5) is 2 (1, 4), leaving one race, number
  // 7.
  auto upTo = [&](long long end) { return end > index ? (end - index + count - 1) / count : 0; };
  return upTo(to) - upTo(from);
}

void Add(long long& sum, long long value, const std::string& what) {
  // The builtin reports overflow instead of letting a signed sum run into undefined behaviour.
  if (__builtin_add_overflow(sum, value, &sum))
    throw std::invalid_argument("the sum of " + what + " overflows");
}

}  // namespace

// Returns text instead of throwing, so that CheckReportCounts and CheckShardCounts can each raise
// their own exception type. Empty means the counts agree.
std::string LevelCountsError(const LevelStats& l) {
  const std::string which = "level " + std::to_string(l.index);
  if (l.races < 0 || l.wins < 0 || l.stuckRaces < 0 || l.coinsPaid < 0 ||
      std::any_of(l.botWins.begin(), l.botWins.end(), [](int b) { return b < 0; }))
    return which + " has a negative count";
  // Widened first, as the sum of several int counts may not fit an int. Wins 40, bots 20, 15 and
  // 10, and 15 stuck races must make exactly 100 races.
  long long counted = static_cast<long long>(l.wins) + l.stuckRaces;
  for (int b : l.botWins) counted += b;
  if (counted != l.races)
    return which + " counts " + std::to_string(counted - l.stuckRaces) + " winners and " +
           std::to_string(l.stuckRaces) + " stuck races in " + std::to_string(l.races) +
           " races; each race has one winner or is stuck";
  // Fewer times than races is normal, because a race with the result "stuck" adds none.
  if (l.raceTimes.size() > static_cast<size_t>(l.races))
    return which + " counts more race times than its " + std::to_string(l.races) + " races";
  return {};
}

// The order matters: the shard count and index are proven valid before ShareOf divides by the
// count.
void CheckShardCounts(const SimReport& r) {
  auto fail = [](const std::string& why) { throw std::invalid_argument(why); };
  if (r.racesPerLevel < 1 || r.racesPerLevel > limits::kSimRaces)
    fail("races per level " + std::to_string(r.racesPerLevel) + " is not 1 to " +
         std::to_string(limits::kSimRaces));
  if (r.shardCount < 1 || r.shardCount > limits::kSimShards)
    fail("a run split " + std::to_string(r.shardCount) + " ways; at most " +
         std::to_string(limits::kSimShards));
  if (r.shardIndex < 0 || r.shardIndex >= r.shardCount)
    fail("shard " + std::to_string(r.shardIndex) + " is not one of 0.." +
         std::to_string(r.shardCount - 1));
  // Finiteness is tested separately because every ordering comparison with NaN is false, so a NaN
  // would slip past the range tests.
  if (r.threads < 0 || r.threads > limits::kSimThreads || !std::isfinite(r.wallSeconds) ||
      r.wallSeconds < 0)
    fail("threads or wall time out of range");
  if (!std::isfinite(r.startedAt) || !std::isfinite(r.endedAt) || r.startedAt < 0 ||
      r.endedAt < r.startedAt || !std::isfinite(r.cpuSeconds) || r.cpuSeconds < 0)
    fail("start, end or CPU time out of range");
  if (r.levels.empty() || r.levels.size() > limits::kLevels)
    fail("has " + std::to_string(r.levels.size()) + " levels");
  std::vector<int> indices;
  long long races = 0;
  for (size_t p = 0; p < r.levels.size(); ++p) {
    const LevelStats& l = r.levels[p];
    const std::string which = "level " + std::to_string(l.index);
    if (l.index < 0 || l.index >= static_cast<int>(limits::kLevels))
      fail(which + " is not a level index");
    indices.push_back(l.index);
    // Uses the position p, not the level's index, because RunSimulation numbers races by position
    // in the list.
    const long long first = static_cast<long long>(p) * r.racesPerLevel;
    const long long share = ShareOf(first, first + r.racesPerLevel, r.shardIndex, r.shardCount);
    if (l.races != share)
      fail(which + " counts " + std::to_string(l.races) + " races; its shard ran " +
           std::to_string(share));
    if (std::string why = LevelCountsError(l); !why.empty()) fail(why);
    for (double t : l.raceTimes)
      if (!std::isfinite(t) || t < 0 || t > limits::kRaceSeconds)
        fail(which + " has a race time outside 0 to " +
             std::to_string(static_cast<int>(limits::kRaceSeconds)) + " s");
    races += l.races;
  }
  // Sorting brings equal indices together for adjacent_find; it works on a copy, so the report
  // keeps its order.
  std::sort(indices.begin(), indices.end());
  if (std::adjacent_find(indices.begin(), indices.end()) != indices.end())
    fail("names a level twice");
  if (r.races != races)
    fail("counts " + std::to_string(r.races) + " races; its levels add up to " +
         std::to_string(races));
  // SimulateRace stops each race at this many frames, so no honest total can exceed races times
  // that limit.
  const long long maxFrames = races * static_cast<long long>(limits::kRaceSeconds * 60);
  if (r.simulatedFrames < 0 || r.simulatedFrames > maxFrames)
    fail("simulated " + std::to_string(r.simulatedFrames) + " frames; its " +
         std::to_string(races) + " races take at most " + std::to_string(maxFrames));
}

// Takes the split from the first report and skips reports that do not fit it, so it can be called
// on unchecked input. With shards 0 and 2 of 4 it returns "shards 1/4, 3/4 are missing".
std::string MissingShards(const std::vector<SimReport>& shards) {
  if (shards.empty()) return {};
  const int n = shards.front().shardCount;
  if (n < 1 || n > limits::kSimShards) return {};
  std::vector<bool> seen(static_cast<size_t>(n));
  for (const SimReport& s : shards)
    if (s.shardCount == n && s.shardIndex >= 0 && s.shardIndex < n) seen[s.shardIndex] = true;
  std::string names;
  int missing = 0;
  constexpr int kNamed = 10;
  for (int i = 0; i < n; ++i) {
    if (seen[i]) continue;
    // Counts every missing shard but names only the first ten; with 12 missing the text ends in
    // "and 2 more".
    if (++missing <= kNamed)
      names += (missing > 1 ? ", " : "") + std::to_string(i) + "/" + std::to_string(n);
  }
  if (missing > kNamed) names += " and " + std::to_string(missing - kNamed) + " more";
  if (missing == 0) return {};
  return (missing == 1 ? "shard " + names + " is" : "shards " + names + " are") + " missing";
}

SimReport MergeShards(const std::vector<SimReport>& shards) {
  if (shards.empty()) throw std::invalid_argument("no shard reports to merge");
  const SimReport& first = shards.front();
  const int n = first.shardCount;
  // Checked before anything is sized by n: CheckShardCounts bounds it.
  CheckShardCounts(first);
  std::vector<int> seen(static_cast<size_t>(n), 0);
  const RunIdentity run = first.identity();
  for (const SimReport& s : shards) {
    std::string which =
        "shard " + std::to_string(s.shardIndex) + "/" + std::to_string(s.shardCount);
    if (s.shardCount != n)
      throw std::invalid_argument(which + " belongs to a run split " +
                                  std::to_string(s.shardCount) + " ways, the first to " +
                                  std::to_string(n));
    if (s.shardIndex < 0 || s.shardIndex >= n)
      throw std::invalid_argument(which + " is not one of 0.." + std::to_string(n - 1));
    // Equal identities also mean equal level lists, which the summing below needs to match levels
    // by position.
    if (std::string d = s.identity().Difference(run); !d.empty())
      throw std::invalid_argument(which + " comes from another run than the first report (" + d +
                                  ")");
    CheckShardCounts(s);
    // The old value is 0 the first time, so the second report with the same index throws. The
    // index was bounded above.
    if (seen[s.shardIndex]++) throw std::invalid_argument(which + " is given twice");
  }
  if (std::string missing = MissingShards(shards); !missing.empty())
    throw std::invalid_argument(missing);

  SimReport whole;
  whole.seed = first.seed;
  whole.player = first.player;
  whole.profile = first.profile;
  whole.racesPerLevel = first.racesPerLevel;
  whole.watchAds = first.watchAds;
  whole.dataHash = first.dataHash;
  whole.version = first.version;
  whole.levels.resize(first.levels.size());
  whole.startedAt = first.startedAt;
  whole.endedAt = first.endedAt;
  for (const SimReport& s : shards) {
    whole.races += s.races;
    whole.threads += s.threads;
    whole.startedAt = std::min(whole.startedAt, s.startedAt);
    whole.endedAt = std::max(whole.endedAt, s.endedAt);
    whole.cpuSeconds += s.cpuSeconds;
    Add(whole.simulatedFrames, s.simulatedFrames, "simulated frames");
    for (size_t l = 0; l < s.levels.size(); ++l) {
      const LevelStats& from = s.levels[l];
      LevelStats& to = whole.levels[l];
      to.index = from.index;
      to.races += from.races;
      to.wins += from.wins;
      for (int b = 0; b < 3; ++b) to.botWins[b] += from.botWins[b];
      // CheckShardCounts sets no upper limit on coins, so this sum needs the overflow check.
      Add(to.coinsPaid, from.coinsPaid, "coins paid");
      to.stuckRaces += from.stuckRaces;
      to.raceTimes.insert(to.raceTimes.end(), from.raceTimes.begin(), from.raceTimes.end());
    }
  }
  whole.simulatedSeconds = static_cast<double>(whole.simulatedFrames) / 60.0;
  // The span from the earliest start to the latest end, not a sum: shards running 100 to 160 and
  // 130 to 200 give 100 seconds, including any gap between shards.
  whole.wallSeconds = whole.endedAt - whole.startedAt;
  // Recomputed from the merged sums, since averaging the shards' rates would give a shard with few
  // races too much weight.
  for (LevelStats& st : whole.levels) DeriveLevelFigures(st);
  return whole;
}

}  // namespace stilts
