/*
 * Fits the simulated player to a summary of logged races: arguments are parsed, the summary's
 * levels are matched by file id to the build's level list, and Calibrate searches for the profile
 * that is then written out. The optional profile file is written before standard output receives
 * either the same JSON or a text report. Diagnostics and progress go to stderr, keeping stdout for
 * the result. Exit code 2 means a bad command line, 1 an input, fitting or writing failure.
 */
#include "app/calibrate_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/limits.h"
#include "data/tuning.h"
#include "design/calibrate.h"
#include "sdk/event_summary.h"

namespace stilts {

namespace {

constexpr const char* kUsage =
    "usage: stilts calibrate SUMMARY.json [--out PROFILE.json] [--hold-out LEVEL,...] [--json]\n"
    "         [--start PROFILE.json] [--people N (200)] [--races-per-person N (the devices')]\n"
    "         [--max-evaluations N (150)] [--seed S] [--threads T (8)]\n"
    "  SUMMARY.json: what `stilts events --json LOG|DIR...` (or `events merge`) wrote\n"
    "  --hold-out: level files (\"05-narrow-gaps\") left out of the fit and only predicted\n";

// The whole string must be the number: "12x" stops before the end and fails, as do an empty string
// and a value too large for T. A number outside min..max fails too, but has already been stored in
// `out`, so callers must not use it after a false.
template <class T>
bool Whole(const std::string& s, T& out, T min, T max) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= min && out <= max;
}

std::string Shown(const std::string& s) {
  return Printable(s, limits::kEchoBytes);
}

void PrintText(const CalibrateResult& r, const CalibrateOptions& o) {
  std::printf("fitted on %d careers of %d races per candidate: %d candidates, %lld races, %.1f s\n",
              o.people, o.racesPerPerson, r.evaluations, r.races, r.wallSeconds);
  std::printf("\nparameter            estimate   95%% interval        spread across players\n");
  // Matched by index with the first three entries of r.parameters, so this order must stay the
  // order in which the fit lists them. Later parameters print no spread.
  const HumanProfile::Spread* spreads[3] = {&r.profile.reaction, &r.profile.timingNoise,
                                            &r.profile.lookAhead};
  for (size_t j = 0; j < r.parameters.size(); ++j) {
    const ParameterFit& p = r.parameters[j];
    std::printf("  %-18s %8.3f   %8.3f .. %-8.3f", p.name.c_str(), p.value, p.lo, p.hi);
    if (j < 3) std::printf("  %.3f", spreads[j]->spread);
    std::printf("\n");
  }
  std::printf("\nlevel                 attempts   observed (95%%)       predicted (95%%)\n");
  std::vector<std::string> unexplained;
  for (const LevelFit& l : r.levels) {
    // Rates are fractions, so 0.25 prints as 25.0%. The band warning wins over the "held out" mark
    // when a level is both.
    std::printf("  %-20s %7lld   %5.1f%% %5.1f..%-5.1f   %5.1f%% %5.1f..%-5.1f %s\n",
                Shown(l.observed.file).c_str(), static_cast<long long>(l.observed.attempts),
                100 * l.rate, 100 * l.rateLo, 100 * l.rateHi, 100 * l.predicted,
                100 * l.predictedLo, 100 * l.predictedHi,
                l.unexplained ? "OUTSIDE THE BAND" : (l.observed.heldOut ? "held out" : ""));
    if (l.unexplained) unexplained.push_back(l.observed.file);
  }
  if (unexplained.empty()) {
    std::printf("\nthe model explains every level (all inside the 95%% band)\n");
  } else {
    std::printf("\nlevels the model cannot explain (outside the 95%% band): look at these\n");
    for (const std::string& f : unexplained) std::printf("  %s\n", Shown(f).c_str());
  }
}

}  // namespace

int RunCalibrateCommand(const std::vector<std::string>& args) {
  CalibrateOptions o;
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1 thread; 32 cores
  // become 8. Only --threads can go beyond 8.
  o.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  std::string summaryFile, outFile, startFile;
  std::set<std::string> heldOut;
  bool json = false;
  // 0 stands for "not given"; the option itself accepts nothing below 1, so the two cannot be
  // confused.
  int racesPerPerson = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and advances i, so the loop does not read it
    // again as an option. False when the option comes last.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--out") {
      ok = value(outFile) && !outFile.empty();
    } else if (a == "--start") {
      ok = value(startFile) && !startFile.empty();
    } else if (a == "--hold-out") {
      ok = value(v);
      // Repeated options add to the same set, and empty parts are dropped: "a,,b" holds out two
      // levels.
      std::stringstream list(v);
      for (std::string f; ok && std::getline(list, f, ',');)
        if (!f.empty()) heldOut.insert(f);
    } else if (a == "--people") {
      ok = value(v) && Whole(v, o.people, 1, 100000);
    } else if (a == "--races-per-person") {
      ok = value(v) && Whole(v, racesPerPerson, 1, 100000);
    } else if (a == "--max-evaluations") {
      ok = value(v) && Whole(v, o.maxEvaluations, 1, 10000);
    } else if (a == "--seed") {
      // The typed zero lets T be deduced alike from all arguments; a plain 0 would be an int and
      // not compile.
      ok = value(v) && Whole(v, o.seed, uint64_t{0}, UINT64_MAX);
    } else if (a == "--threads") {
      ok = value(v) && Whole(v, o.threads, 1, limits::kSimThreads);
    } else if (!a.starts_with("-") && summaryFile.empty()) {
      summaryFile = a;
    } else {
      std::fprintf(stderr, "stilts: calibrate: unexpected '%s'\n%s", Shown(a).c_str(), kUsage);
      return 2;
    }
    // Only a recognised option can clear `ok`, so the name is printed as it is, without Shown.
    if (!ok) {
      std::fprintf(stderr, "stilts: calibrate: bad or missing value for %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (summaryFile.empty()) {
    std::fprintf(stderr, "stilts: calibrate needs the summary of the devices' logs\n%s", kUsage);
    return 2;
  }
  EventSummary summary;
  try {
    std::string why;
    std::optional<std::string> text = TryReadSmallFile(summaryFile, limits::kFileBytes, why);
    // Thrown so that an unreadable file ends in the same one-line report as a malformed summary.
    if (!text) throw std::invalid_argument(Shown(summaryFile) + ": " + why);
    summary = EventSummary::FromJson(*text, Shown(summaryFile));
    if (!startFile.empty()) o.start = LoadHumanProfile(startFile);
  } catch (const std::exception& e) {  // a bad summary, or a start profile that does not load
    std::fprintf(stderr, "stilts: calibrate: %s\n", e.what());
    return 1;
  }
  o.setUp = SetUpSimulatedRace;
  o.assetDir = DefaultAssetDir();
  // The summary names levels by file; the simulation races them by their place in the list.
  std::map<std::string, int> slots;
  const std::vector<std::string>& files = LoadTuning(o.assetDir).levels;
  for (size_t k = 0; k < files.size(); ++k) slots[LevelFileId(files[k])] = static_cast<int>(k);
  std::vector<ObservedLevel> levels;
  int64_t attempts = 0;
  for (const auto& [file, f] : summary.levelFiles) {
    // Counted before the level lookup: starts on levels this build lacks still tell how many races
    // a device played.
    attempts += f.starts;
    auto slot = slots.find(file);
    if (slot == slots.end()) {
      std::fprintf(stderr, "stilts: calibrate: %s is not in this build's level list; left out\n",
                   Shown(file).c_str());
      continue;
    }
    // A start without its end (a race quit or a game killed) is no attempt the model can race.
    levels.push_back({file,
                      slot->second,
                      f.completes + f.fails,
                      f.completes,
                      heldOut.count(file) > 0,
                      {f.players, f.attemptsSquared, f.winsSquared, f.attemptsByWins}});
  }
  // Checked against the summary, not the matched levels, so holding out a level that was just left
  // out is accepted.
  for (const std::string& h : heldOut)
    if (!summary.levelFiles.count(h)) {
      std::fprintf(stderr, "stilts: calibrate: --hold-out %s: the summary has no such level\n",
                   Shown(h).c_str());
      return 2;
    }
  // Also keeps the division below from having zero devices.
  if (summary.devices < 1 || attempts < 1) {
    std::fprintf(stderr, "stilts: calibrate: %s holds no level attempts that name their level\n",
                 Shown(summaryFile).c_str());
    return 1;
  }
  // Without the option, a career is as long as the average device's: 1234 starts on 50 devices
  // give 24.68, so 25 races. An average that rounds to 0 is raised to 1.
  o.racesPerPerson =
      racesPerPerson
          ? racesPerPerson
          : std::max(1, static_cast<int>(std::lround(static_cast<double>(attempts) /
                                                     static_cast<double>(summary.devices))));
  if (!json) o.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  CalibrateResult r;
  try {
    r = Calibrate(levels, o);
  } catch (const std::exception& e) {  // nothing to fit, or game data that does not load
    std::fprintf(stderr, "stilts: calibrate: %s\n", e.what());
    return 1;
  }
  nlohmann::ordered_json profile = ProfileJson(r);
  if (!outFile.empty()) {
    std::ofstream out(outFile);
    out << profile.dump(2) << "\n";
    // A failed open leaves the stream in a failed state, so this one test covers opening, writing
    // and flushing. On failure nothing is printed to stdout.
    if (!out.flush()) {
      std::fprintf(stderr, "stilts: calibrate: --out %s: cannot write the file\n",
                   Shown(outFile).c_str());
      return 1;
    }
  }
  if (json)
    std::cout << profile.dump(2) << "\n";
  else
    PrintText(r, o);
  return 0;
}

}  // namespace stilts
