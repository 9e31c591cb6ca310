/*
 * Reads the arguments of three command-line tools that tune level files, compose new ones and
 * measure the bars of existing ones. The first two share one option parser, which fills the search
 * options and leaves the words it does not know for the command to judge. They then check the game
 * data, the race budget and the output paths, in that order, before the first race. What the
 * search accepts is written out and reported; a failed check ends the run with a line on stderr.
 * Exit code 2 stands for a bad command line or too small a budget, 1 for a run that failed or
 * accepted nothing.
 */
#include "app/design_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "data/data_node.h"
#include "data/limits.h"
#include "data/tuning.h"
#include "design/fairness.h"
#include "design/generator.h"
#include "design/tuner.h"
#include "platform/file_write.h"

namespace stilts {

namespace {

using Json = nlohmann::ordered_json;

// The defaults in brackets are plain text, so a default changed in the options has to be changed
// here by hand as well.
constexpr const char* kTuneUsage =
    "usage: stilts tune LEVEL.json [--out FILE] [--slot N] [band] [search] [--json]\n"
    "       (--slot: the level index it races as; default its place in the list, else 1)\n"
    "       stilts tune --tuning [band] [search] [--json]   the player's drive over every level\n"
    "band:   --win LO..HI (0.25..0.55)  --bot-max X (0.55)  --seconds LO..HI (20..40)\n"
    "        --player autopilot|human|human:PROFILE (who plays the band; autopilot)\n"
    "        --also PLAYER:LO..HI (another player's win range too; repeatable)\n"
    "search: --search coordinate|evolution  --seed S  --threads T (8)  --budget RACES (60000)\n"
    "        --races FIRST..MOST (64..256 per candidate)  --confirm N (200 on fresh seeds)\n"
    "--out:  a file, or a folder to write LEVEL.json in; with --tuning a folder that takes\n"
    "        tuning.json and every level that changed, the asset folder left as it was\n";

constexpr const char* kGenerateUsage =
    "usage: stilts generate --seed N [--count K] [--shard I/M] --out DIR [--busy 0..1]\n"
    "                       [--force] [band] [search] [--json]   (band and search as for tune)\n"
    "       (--force: replace level files of the same names already in DIR)\n";

// Reads `s` as one whole number of at least `min`. On false `out` may already hold the refused
// number, so a caller must give up rather than go on with it.
template <class T>
bool Whole(const std::string& s, T& out, T min) {
  // from_chars skips no blanks and takes no plus sign, and reports a number too big for T. The end
  // test refuses what follows the digits: "64x" stops at the x and fails.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= min;
}

// These cap what one option can ask for: the first holds for both --confirm and the MOST of
// --races, the second for --budget.
constexpr int kMostRaces = limits::kTuneRaces;
constexpr long kMostBudget = limits::kTuneBudget;

// LO..HI inside `limit`, an open end taking the limit's: refused when empty, not finite or
// outside the limit.
bool ParseBounded(const std::string& text, Range& out, Range limit) {
  // Parsed into a local first, so that a refused text leaves `out` with the range it had.
  Range r;
  if (!ParseRange(text, r)) return false;
  // An open end is replaced by the limit: with 0..1 as limit, "0.2.." becomes 0.2..1 and "..0.5"
  // becomes 0..0.5.
  if (text.starts_with("..")) r.lo = limit.lo;
  if (text.ends_with("..")) r.hi = limit.hi;
  // Written as what must hold and then negated: a NaN makes each comparison false, so it is
  // refused too. Testing for the bad cases instead would let it through.
  if (!(r.lo >= limit.lo && r.lo < r.hi && r.hi <= limit.hi)) return false;
  out = r;
  return true;
}

constexpr Range kRate{0, 1};
constexpr Range kSeconds{0, limits::kRaceSeconds};

// "expected LO..HI with 0 <= LO < HI <= 1".
std::string Expected(const std::string& what, Range limit) {
  // %g drops trailing zeros, so the limits read "0" and "1" in the message.
  char buf[96];
  std::snprintf(buf, sizeof buf, " with %g <= LO < HI <= %g", limit.lo, limit.hi);
  return "expected " + what + buf;
}

}  // namespace

// `error` must come in empty, because the --win branch writes its own message only when none is
// there yet. `d.tune.targets` must hold its first target already: --win, --seconds, --bot-max and
// --player all change that one.
bool ParseDesignArgs(const std::vector<std::string>& args, DesignArgs& d, std::string& error) {
  TuneOptions& t = d.tune;
  // hardware_concurrency may answer 0 when the count is unknown; the lower bound turns that into
  // one thread.
  t.bench.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  // The --also players wait here and join the targets after the loop, so the list does not grow
  // while `band` refers into it.
  std::vector<Target> also;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves `i` past it: in "--win --json" the
    // range is "--json", which then fails to parse.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    Band& band = t.targets.front().band;
    if (a == "--json") {
      d.json = true;
    } else if (a == "--win" || a == "--seconds") {
      const bool win = a == "--win";
      if (!value(v) || !ParseBounded(v, win ? band.win : band.seconds, win ? kRate : kSeconds)) {
        // A message already set means the value was missing, and "needs a value" says more than
        // the expected range would.
        if (error.empty())
          error = a + " " + v + ": " +
                  Expected(win ? "a rate LO..HI" : "LO..HI seconds", win ? kRate : kSeconds);
        return false;
      }
    } else if (a == "--bot-max") {
      if (!value(v)) return false;
      char* end = nullptr;
      band.botMax = std::strtod(v.c_str(), &end);
      // strtod stops at the first character it cannot use, so the end must be the end of the text.
      // An empty text passes that test by itself, hence the extra check; a "nan" fails the range.
      if (end != v.c_str() + v.size() || v.empty() || !(band.botMax >= 0 && band.botMax <= 1)) {
        error = "--bot-max " + v + ": expected a rate from 0 to 1";
        return false;
      }
    } else if (a == "--player") {
      std::string why;
      if (!value(v)) return false;
      if (!ParsePlayerSpec(v, t.targets.front().player, why)) {
        error = "--player " + v + ": " + why;
        return false;
      }
    } else if (a == "--also") {
      if (!value(v)) return false;
      // The range follows the last colon: a profile's path may hold colons of its own.
      size_t colon = v.rfind(':');
      // Of its band, an extra player's option sets the win range only. "human:FILE:0.3..0.6"
      // splits into the player "human:FILE" and the range 0.3..0.6.
      Target extra;
      extra.band.winOnly = true;
      std::string why;
      if (colon == std::string::npos || !ParseBounded(v.substr(colon + 1), extra.band.win, kRate)) {
        error = "--also " + v + ": " +
                Expected("PLAYER:LO..HI, e.g. human:0.2.. or human:FILE:0.3..0.6,", kRate);
        return false;
      }
      if (!ParsePlayerSpec(v.substr(0, colon), extra.player, why)) {
        error = "--also " + v + ": " + why;
        return false;
      }
      also.push_back(extra);
    } else if (a == "--search") {
      if (!value(v)) return false;
      if (v == "coordinate")
        t.search = SearchKind::Coordinate;
      else if (v == "evolution")
        t.search = SearchKind::Evolution;
      else {
        error = "--search " + v + ": expected coordinate or evolution";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v) || !Whole(v, t.seed, uint64_t{0})) {
        // The seed is unsigned, so from_chars refuses a minus sign: -1 is an error and does not
        // wrap to a huge seed.
        error = "--seed: expected a whole number";
        return false;
      }
    } else if (a == "--threads") {
      if (!value(v) || !Whole(v, t.bench.threads, 1) || t.bench.threads > limits::kSimThreads) {
        error =
            "--threads: expected a whole number from 1 to " + std::to_string(limits::kSimThreads);
        return false;
      }
    } else if (a == "--budget") {
      if (!value(v) || !Whole(v, t.budget, 1L) || t.budget > kMostBudget) {
        error =
            "--budget: expected a whole number of races from 1 to " + std::to_string(kMostBudget);
        return false;
      }
    } else if (a == "--confirm") {
      if (!value(v) || !Whole(v, t.confirmRaces, 1) || t.confirmRaces > kMostRaces) {
        error =
            "--confirm: expected a whole number of races from 1 to " + std::to_string(kMostRaces);
        return false;
      }
    } else if (a == "--races") {
      // FIRST..MOST, whole numbers: "64..256".
      size_t dots = v.size();
      int first = 0, most = 0;
      // MOST is read with FIRST as its minimum, which is what keeps the two in order. In "64..256"
      // the dots are at 2, so FIRST is "64" and MOST starts at 4; "256..64" is refused.
      if (!value(v) || (dots = v.find("..")) == std::string::npos ||
          !Whole(v.substr(0, dots), first, 1) || !Whole(v.substr(dots + 2), most, first) ||
          most > kMostRaces) {
        error = "--races " + v +
                ": expected FIRST..MOST, whole numbers with 1 <= FIRST <= MOST <= " +
                std::to_string(kMostRaces) + ", e.g. 64..256";
        return false;
      }
      t.batch = first;
      t.maxRaces = most;
    } else {
      // Not an error here: the tune and generate commands each walk `rest` afterwards and refuse
      // what they do not know either.
      d.rest.push_back(a);
    }
  }
  for (const Target& x : also) t.targets.push_back(x);
  // SetUpSimulatedRace switches the data check off for each world it builds, so the commands call
  // ValidateGameData once before they race.
  t.bench.setUp = SetUpSimulatedRace;
  t.bench.assetDir = DefaultAssetDir();
  return true;
}

namespace {

// The document in the file's own key order: a tuned file differs from the designer's only in
// the values that moved. Checked by the data reader first, for its limits and its errors.
Json ReadDocument(const std::string& path) {
  DataNode::LoadFile(path);
  return Json::parse(ReadSmallFile(path, limits::kFileBytes, "the data file"));
}

// One line on stderr when the document cannot be written whole.
bool WriteDocument(const std::string& path, const Json& doc, const char* tool) {
  // WriteFileWhole answers with the error text, and an empty text means the file was written.
  std::string error = WriteFileWhole(path, doc.dump(2) + "\n");
  if (error.empty()) return true;
  std::fprintf(stderr, "stilts %s: %s\n", tool, Printable(error, 500).c_str());
  return false;
}

// Says where an output goes when a link carries it elsewhere.
void Wrote(const std::string& path, const DesignArgs& d) {
  // With --json stdout carries the reports, so this line would break a reader that parses it.
  if (d.json) return;
  OutputTarget t = CheckOutputFile(path);
  if (t.linked)
    std::printf("wrote %s through the link %s\n", t.file.c_str(), path.c_str());
  else
    std::printf("wrote %s\n", path.c_str());
}

// Every output checked before the search starts: one line naming the path and why.
bool Writable(const std::string& path, const char* tool) {
  OutputTarget t = CheckOutputFile(path);
  if (t.error.empty()) return true;
  std::fprintf(stderr, "stilts %s: %s\n", tool, Printable(t.error, 500).c_str());
  return false;
}

// A folder for outputs, made when missing; false with one line when it cannot be.
bool OutputFolder(const std::string& dir, const char* tool) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Tested apart from the creation below, so that a file given as --out gets a message that says
  // what is wrong with it.
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "stilts %s: --out %s is a file; it names a folder here\n", tool,
                 Printable(dir, 200).c_str());
    return false;
  }
  // Makes missing parents too, and an existing folder is no error.
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "stilts %s: cannot make the folder %s: %s\n", tool,
                 Printable(dir, 200).c_str(), ec.message().c_str());
    return false;
  }
  // Asks about a file name inside the folder, so that trouble with the folder itself shows up
  // before the callers turn to their own files.
  return Writable(dir + "/.stilts-out-check", tool);
}

// The budget is a ceiling: a run that could not even race its start and confirm it says so.
bool BudgetFits(const TuneOptions& o, int levels, const char* tool) {
  // The least budget grows with `levels`: one for a single level file, the whole list for
  // --tuning.
  long least = MinimumBudget(o, levels);
  if (o.budget >= least) return true;
  std::fprintf(stderr,
               "stilts %s: --budget %ld: this run needs at least %ld races (the start's "
               "--races MOST %d and --confirm %d, on %d level(s) for %zu player(s))\n",
               tool, o.budget, least, o.maxRaces, o.confirmRaces, levels, o.targets.size());
  return false;
}

// The level slot a file races in: its place in the level list, or the second slot for a file
// the list does not name (the first may be swapped for an alternative level).
int SlotOf(const std::string& file, const std::string& assetDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both sides are made canonical, so a relative path, one with ".." in it or one through a link
  // still matches its entry in the list.
  fs::path mine = fs::weakly_canonical(file, ec);
  Tuning tuning = LoadTuning(assetDir);
  for (size_t i = 0; i < tuning.levels.size(); ++i)
    if (fs::weakly_canonical(assetDir + "/" + tuning.levels[i], ec) == mine)
      return static_cast<int>(i);
  return tuning.levels.size() > 1 ? 1 : 0;
}

void Report(const TuneResult& r, const DesignArgs& d) {
  if (d.json)
    std::printf("%s\n", TuneReportJson(r, d.tune).dump().c_str());
  else
    std::printf("%s", TuneReportText(r, d.tune).c_str());
}

// A physics change moves every level, not all the same way: the player's drive is retuned over
// all of them first, then each level still outside its band is tuned on its own knobs, racing
// the drive the run settled on. With `outDir` every changed file goes there, under the same
// relative path as in the asset folder; without it the asset folder is rewritten.
int RetuneAll(DesignArgs& d, const std::string& outDir) {
  const std::string& assets = d.tune.bench.assetDir;
  // Read once, before anything is written: the names and slots below come from this copy even
  // after tuning.json is replaced.
  const Tuning tuning = LoadTuning(assets);
  const std::string base = outDir.empty() ? assets : outDir;
  auto target = [&](const std::string& relative) { return base + "/" + relative; };
  // Every file the run may write is checked before the first race.
  if (!BudgetFits(d.tune, static_cast<int>(tuning.levels.size()), "tune")) return 2;
  if (!outDir.empty() && !OutputFolder(outDir, "tune")) return 1;
  // tuning.json must stay first, as outputs[0] is what the drive is written to.
  std::vector<std::string> outputs{target("tuning.json")};
  for (const std::string& level : tuning.levels) outputs.push_back(target(level));
  for (const std::string& file : outputs) {
    std::error_code ec;
    // Level names may carry subfolders, which a new output folder lacks. A failure here is not
    // looked at; the check on the next line stops the run if the file cannot be written.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    if (!Writable(file, "tune")) return 1;
  }

  TuneResult drive = TuneDrive(ReadDocument(assets + "/tuning.json"), d.tune);
  Report(drive, d);
  // The levels are judged on the drive they will race with: the old one when nothing better came.
  const Measured* m = drive.accepted ? &drive.confirm : &drive.best;
  // Three cases. An accepted drive is judged on its confirming races. One that was not accepted
  // but has a lower loss than the start, say 0.3 against 0.4, is still written and judged on its
  // search races. With no lower loss the old drive stays, no tuning.json is written, and the
  // levels are judged on the start's races.
  if (!drive.accepted && drive.best.loss >= drive.start.loss) {
    std::fprintf(stderr, "stilts tune: the drive found nothing better; tuning.json is unchanged\n");
    m = &drive.start;
  } else {
    if (!WriteDocument(outputs[0], drive.output, "tune")) return 1;
    Wrote(outputs[0], d);
    // The new drive is also put into the options for the level searches below. With an output
    // folder the asset folder still holds the old tuning.json, so reading it from there would tune
    // the levels to the wrong drive.
    const std::vector<double>& v = drive.after;
    d.tune.drive =
        PlayerDrive{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  }
  bool all = true;
  // The stats are indexed by level first and by player second, the players in the order of the
  // targets.
  for (size_t l = 0; l < m->stats.size(); ++l) {
    // A level just inside its band on these races may fall out on the next ones: it is tuned
    // too, so that the retune holds on any seed.
    bool inside = true;
    // One player out of its band, or too near its edge, is enough to have the level tuned.
    for (size_t t = 0; t < d.tune.targets.size(); ++t)
      inside = inside && Inside(d.tune.targets[t].band, m->stats[l][t]) &&
               Settled(d.tune.targets[t].band, m->stats[l][t]);
    if (inside) continue;
    // The position in the stats is not taken as the slot; `slots` gives the level's index in the
    // level list.
    int slot = drive.slots[l];
    const std::string& relative = tuning.levels[static_cast<size_t>(slot)];
    std::string file = assets + "/" + relative;
    if (!d.json)
      std::printf("\nlevel %d (%s) is outside the band or near its edge:\n", slot, file.c_str());
    // The level is read from the asset folder even when the result goes elsewhere, so a second run
    // into the same folder starts from the same files.
    TuneResult r = TuneLevel(ReadDocument(file), file, slot, d.tune);
    Report(r, d);
    // A level that was not accepted keeps its file and the run goes on to the next; only the exit
    // code remembers it.
    all = all && r.accepted;
    if (!r.accepted) continue;
    // A failed write ends the run at once. The files written before it stay as they are, so the
    // set may be half old and half new.
    if (!WriteDocument(target(relative), r.output, "tune")) return 1;
    Wrote(target(relative), d);
  }
  // The code speaks for the levels alone: a drive that found nothing better still gives 0 when
  // each level is settled or was accepted.
  return all ? 0 : 1;
}

}  // namespace

std::string TuneUsage() {
  return kTuneUsage;
}
std::string GenerateUsage() {
  return kGenerateUsage;
}

// Tunes either one level file or, with --tuning, the drive and the levels that need it. There is
// no try block here, so an exception from reading the data goes on to the caller.
int RunTuneCommand(const std::vector<std::string>& args) {
  DesignArgs d;
  std::string error;
  if (!ParseDesignArgs(args, d, error)) {
    std::fprintf(stderr, "stilts tune: %s\n%s", error.c_str(), kTuneUsage);
    return 2;
  }
  bool tuning = false;
  std::string level, out;
  // -1 stands for no --slot given; the slot is then looked up from the file's place in the level
  // list.
  int slot = -1;
  for (size_t i = 0; i < d.rest.size(); ++i) {
    const std::string& a = d.rest[i];
    if (a == "--tuning") {
      tuning = true;
    } else if (a == "--out" && i + 1 < d.rest.size()) {
      out = d.rest[++i];
    } else if (a == "--slot" && i + 1 < d.rest.size()) {
      if (!Whole(d.rest[++i], slot, 0) || slot >= LevelCount(d.tune.bench.assetDir)) {
        std::fprintf(stderr, "stilts tune: --slot: expected a level index below %d\n",
                     LevelCount(d.tune.bench.assetDir));
        return 2;
      }
    } else if (a == "--help") {
      std::printf("%s", kTuneUsage);
      return 0;
    } else if (!a.empty() && a[0] != '-' && level.empty()) {
      // Only the first plain word is the level file; a second one falls through to the error
      // below.
      level = a;
    } else {
      std::fprintf(stderr, "stilts tune: unknown option %s\n%s", a.c_str(), kTuneUsage);
      return 2;
    }
  }
  // True when both or neither were given: --tuning with a file compares true with true, no
  // argument at all compares false with false.
  if (tuning == !level.empty()) {
    std::fprintf(stderr, "stilts tune: give one level file or --tuning\n%s", kTuneUsage);
    return 2;
  }
  // The log callback holds this mutex by reference and may be called from the search's threads, so
  // it has to live until the last search returns. Its lines go to stderr, apart from the report on
  // stdout.
  std::mutex m;
  if (!d.json)
    d.tune.log = [&m](const std::string& line) {
      std::lock_guard lock(m);
      std::fprintf(stderr, "  %s\n", line.c_str());
    };
  const std::string& assets = d.tune.bench.assetDir;
  ValidateGameData(assets);
  if (tuning) {
    if (out.ends_with(".json")) {
      std::fprintf(stderr,
                   "stilts tune: --out %s: with --tuning, --out names a folder for tuning.json "
                   "and the levels that change\n",
                   Printable(out, 200).c_str());
      return 2;
    }
    return RetuneAll(d, out);
  }
  // A folder takes the level under its own file name.
  std::error_code ec;
  if (!out.empty() && std::filesystem::is_directory(out, ec))
    out = (std::filesystem::path(out) / std::filesystem::path(level).filename()).string();
  // Without --out the level file itself is the output and is replaced by an accepted result.
  out = out.empty() ? level : out;
  Json doc = ReadDocument(level);
  // Called for its checks alone, the result is dropped. Going through text turns the ordered
  // document into the plain json type that is passed here.
  ParseLevelData(nlohmann::json::parse(doc.dump()), level);
  if (!BudgetFits(d.tune, 1, "tune")) return 2;
  if (!Writable(out, "tune")) return 1;
  TuneResult r = TuneLevel(doc, level, slot >= 0 ? slot : SlotOf(level, assets), d.tune);
  Report(r, d);
  // A result that was not accepted is reported but never written, so the level on disk stays as it
  // was.
  if (!r.accepted) return 1;
  if (!WriteDocument(out, r.output, "tune")) return 1;
  Wrote(out, d);
  return 0;
}

// Composes levels from seeds, tunes each one and keeps those the search accepts. With --shard
// several runs can share one count, each making its own part of the same levels.
int RunGenerateCommand(const std::vector<std::string>& args) {
  DesignArgs d;
  std::string error;
  if (!ParseDesignArgs(args, d, error)) {
    std::fprintf(stderr, "stilts generate: %s\n%s", error.c_str(), kGenerateUsage);
    return 2;
  }
  int count = 1, shard = 0, shards = 1;
  bool force = false;
  std::string dir;
  ComposeOptions compose;
  for (size_t i = 0; i < d.rest.size(); ++i) {
    const std::string& a = d.rest[i];
    bool more = i + 1 < d.rest.size();
    // An option that takes a value is fine so far if one follows; its branch may then refuse the
    // value. --force needs none and sets this to true itself.
    bool ok = more;
    if (a == "--count" && more) {
      ok = Whole(d.rest[++i], count, 1) && count <= 1000;
    } else if (a == "--out" && more) {
      dir = d.rest[++i];
    } else if (a == "--busy" && more) {
      char* end = nullptr;
      const std::string& v = d.rest[++i];
      compose.busy = std::strtod(v.c_str(), &end);
      ok = end == v.c_str() + v.size() && compose.busy >= 0 && compose.busy <= 1;
    } else if (a == "--shard" && more) {
      const std::string& v = d.rest[++i];
      size_t slash = v.find('/');
      // "1/4" gives shard 1 of 4. Indexes start at 0, so "4/4" is refused.
      ok = slash != std::string::npos && Whole(v.substr(0, slash), shard, 0) &&
           Whole(v.substr(slash + 1), shards, 1) && shards <= limits::kSimShards && shard < shards;
    } else if (a == "--force") {
      force = ok = true;
    } else if (a == "--help") {
      std::printf("%s", kGenerateUsage);
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "stilts generate: bad option or value at %s\n%s", a.c_str(),
                   kGenerateUsage);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "stilts generate: --out DIR is needed\n%s", kGenerateUsage);
    return 2;
  }
  const std::string& assets = d.tune.bench.assetDir;
  ValidateGameData(assets);
  Tuning tuning = LoadTuning(assets);
  compose.rules = d.tune.rules;
  // Raises a smaller --confirm to 200. This must come before the budget check, which counts the
  // confirming races.
  d.tune.confirmRaces = std::max(d.tune.confirmRaces, 200);  // each level checked on 200 races
  // One level is enough here: the budget goes to each level's search anew, in that level's own
  // copy of the options.
  if (!BudgetFits(d.tune, 1, "generate")) return 2;
  // The name holds the seed and the level's number, such as level-7-3.json for level 3 of seed 7,
  // so shards of one seed can share a folder.
  auto fileOf = [&](int k) {
    return dir + "/level-" + std::to_string(d.tune.seed) + "-" + std::to_string(k) + ".json";
  };
  // The folder and every file this shard writes are checked before the first level is composed.
  if (!OutputFolder(dir, "generate")) return 1;
  // Steps by the number of shards: shard 1 of 4 with a count of 10 takes levels 1, 5 and 9. The
  // loop that composes must step the same way, or it would write files not checked here.
  for (int k = shard; k < count; k += shards) {
    std::error_code ec;
    if (!force && std::filesystem::exists(fileOf(k), ec)) {
      std::fprintf(stderr,
                   "stilts generate: %s is already there; --force replaces it, or choose "
                   "another --out or --seed\n",
                   Printable(fileOf(k), 500).c_str());
      return 1;
    }
    if (!Writable(fileOf(k), "generate")) return 1;
  }
  int kept = 0;
  Json all = Json::array();
  // Level k of seed N is seeded from (N, k) alone: any split of the count makes the same levels.
  for (int k = shard; k < count; k += shards) {
    uint64_t seed = Mix(d.tune.seed, static_cast<uint64_t>(k));
    Json level = ComposeLevel(seed, tuning, compose);
    std::string file = fileOf(k);
    // A copy per level, so that the search too runs on the level's own seed and nothing carries
    // over from the level before.
    TuneOptions o = d.tune;
    o.seed = seed;
    // Races in slot 1, the same slot that SlotOf gives a file outside a list of two levels or
    // more.
    TuneResult r = TuneLevel(level, file, 1, o);
    bool keep = r.accepted;
    if (keep && !WriteDocument(file, r.output, "generate")) return 1;
    kept += keep;
    if (d.json) {
      Json report = TuneReportJson(r, o);
      report["level"] = k;
      report["name"] = level["name"];
      // A dropped level has no file, so its report carries null in place of the path.
      report["file"] = keep ? Json(file) : Json();
      all.push_back(report);
    } else {
      // Falls back to the start's races when there was no confirming run. The first index is the
      // single level, the second the first player.
      const LevelStats& s = r.confirm.stats.empty() ? r.start.stats[0][0] : r.confirm.stats[0][0];
      std::printf("%-4d %-24s %s  win %5.1f%%  bot max %5.1f%%  %5.1f s  stuck %d", k,
                  level["name"].get<std::string>().c_str(), keep ? "kept   " : "dropped",
                  100 * s.playerWinRate, 100 * BotMax(s), s.meanRaceSeconds, s.stuckRaces);
      const Measured& m = r.confirm.stats.empty() ? r.start : r.confirm;
      // Starts at 1, as the first player's rate is already in the line above.
      for (size_t t = 1; t < o.targets.size() && !m.stats.empty(); ++t)
        std::printf("  %s %5.1f%%", PlayerKindName(o.targets[t].player.kind),
                    100 * m.stats[0][t].playerWinRate);
      std::printf("  %ld races\n", r.racesEvaluated);
      // Shows each level as it is done even when stdout is a pipe, which would otherwise hold the
      // lines back.
      std::fflush(stdout);
    }
  }
  // The reports form one array, printed at the end, so the output is a single JSON document.
  if (d.json) std::printf("%s\n", all.dump().c_str());
  return kept > 0 ? 0 : 1;
}

// Runs no races: it loads each level and measures the room under its bars. Without file arguments
// it takes the level list of the tuning data.
int RunLevelsCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage =
      "usage: stilts levels [LEVEL.json...]   (default: the shipped levels, in order)\n"
      "  each level's bars: how high the lowest and the highest of them hang over the floor\n"
      "  (from a bar's bottom to the highest floor under its depth)\n";
  const std::string assets = DefaultAssetDir();
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--help") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (a.starts_with("-")) {
      std::fprintf(stderr, "stilts levels: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    files.push_back(a);
  }
  const Tuning tuning = LoadTuning(assets);
  if (files.empty())
    for (const std::string& f : tuning.levels) files.push_back(assets + "/" + f);
  std::printf("racer %.2f m tall grown, %.2f m at its shortest\n",
              RacerHeight(tuning.body, tuning.player.maxSize),
              RacerHeight(tuning.body, tuning.player.minSize));
  // Starts the wrong way round, so that the first bar sets both. If `least` is still above `most`
  // at the end, no bar was found and the last line is left out.
  float least = 1e9f, most = -1e9f;
  int index = 0;
  for (const std::string& file : files) {
    LevelData level;
    // A file that cannot be loaded ends the run; the levels before it are already printed.
    try {
      level = LoadLevelData(file);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stilts levels: %s\n", e.what());
      return 1;
    }
    float low = 1e9f, high = -1e9f;
    int bars = 0;
    for (const PieceData& bar : level.obstacles) {
      const BarRoom room = RoomUnder(level, bar);
      // A bar with no floor under it has no height to give and is left out of the count and both
      // extremes.
      if (!room.floored) continue;
      // Both extremes are taken over each bar's smallest room, so `high` is the bar that leaves
      // the most room at its tightest spot.
      low = std::min(low, room.least);
      high = std::max(high, room.least);
      ++bars;
    }
    if (bars == 0) {
      // The index goes up here too, so the numbers follow the order of the files. They start at 1,
      // while --slot counts from 0.
      std::printf("%3d  %-22s no bar over the track\n", ++index, level.name.c_str());
      continue;
    }
    least = std::min(least, low);
    most = std::max(most, high);
    std::printf("%3d  %-22s %2d bars  %.2f-%.2f m over the floor\n", ++index, level.name.c_str(),
                bars, low, high);
  }
  if (least <= most) std::printf("every bar: %.2f-%.2f m over its floor\n", least, most);
  return 0;
}

}  // namespace stilts
