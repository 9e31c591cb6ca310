#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>

#include "app/design_command.h"
#include "app/events_command.h"
#include "data/data_node.h"
#include "data/limits.h"

namespace stilts {

namespace {

// from_chars stops at the first character that does not fit, so p must reach the end: "12x" parses
// 12 and is still refused. An empty or overflowing text sets ec. The range test runs after out is
// written, so a refused value can stay in the field. T is deduced from out and min alike, hence 1L
// for a long and uint64_t{0} for the seed.
template <class T>
bool Whole(const std::string& s, T& out, T min, T max = std::numeric_limits<T>::max()) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= min && out <= max;
}

constexpr const char* kAtLeastOne = "a whole number of at least 1";
constexpr const char* kPath = "a path";
constexpr const char* kSimRaceCount = "a whole number from 1 to 1000000";
static_assert(limits::kSimRaces == 1000000, "kSimRaceCount spells the limit out");
constexpr const char* kSimThreadCount = "a whole number from 1 to 256";
static_assert(limits::kSimThreads == 256, "kSimThreadCount spells the limit out");
constexpr const char* kShard = "I/N with 0 <= I < N <= 10000";
static_assert(limits::kSimShards == 10000, "kShard spells the limit out");

// One row per option: its name, its value's placeholder (none for a flag), its help line, what
// a bad value should have been, and how the value lands in Options. Adding an option is adding
// a row; the usage text is built from the rows.
struct Row {
  const char* name;
  // Null marks a flag; ParseOptions reads it to decide whether the next word belongs to this
  // option.
  const char* arg;
  const char* help;
  // Goes into the error text after a refused value, so it may be null only where set cannot return
  // false, as with the flags here.
  const char* expected;
  // False refuses the value. A flag gets an empty string and returns its own assignment, which is
  // true.
  std::function<bool(Options&, const std::string&)> set;
};

bool Path(std::string& field, const std::string& v) {
  field = v;
  return !v.empty();
}

// "human:FILE" names its profile here; the file is read once the whole line is parsed, so a
// bad one can say why.
bool SetPlayer(Options& o, const std::string& v) {
  const size_t colon = v.find(':');
  std::optional<PlayerKind> kind = ParsePlayerKind(v.substr(0, colon));
  if (!kind ||
      (colon != std::string::npos && (*kind != PlayerKind::Human || colon + 1 == v.size())))
    return false;
  o.player = *kind;
  o.profileFile = colon == std::string::npos ? "" : v.substr(colon + 1);
  o.playerGiven = true;
  return true;
}

const std::vector<Row>& GameRows() {
  static const std::vector<Row> rows = {
      {"--headless", nullptr, "run without a window (virtual 1/60 s frames)", nullptr,
       [](Options& o, auto&) { return o.headless = true; }},
      {"--frames", "N", "run N frames, then exit", kAtLeastOne,
       [](Options& o, auto& v) { return Whole(v, o.frames.emplace(), 1L); }},
      {"--races", "N", "play N races, printing one JSON line per race", kAtLeastOne,
       [](Options& o, auto& v) { return Whole(v, o.races.emplace(), 1L); }},
      {"--input", "FILE",
       "scripted finger: lines \"<seconds> down|up\" from the moment a race is ready", kPath,
       [](Options& o, auto& v) { return Path(o.inputFile, v); }},
      {"--player", "human[:P]",
       "the human model plays headless races (one person of profile P per --seed) and the "
       "--watch verdict",
       "human or human:PROFILE",
       [](Options& o, const std::string& v) {
         return SetPlayer(o, v) && o.player == PlayerKind::Human;
       }},
      {"--autoplay", nullptr, "the autopilot plays the player's racer", nullptr,
       [](Options& o, auto&) { return o.autoplay = true; }},
      {"--level", "FILE", "play this level file (saved progress kept in memory)", kPath,
       [](Options& o, auto& v) { return Path(o.levelFile, v); }},
      {"--watch", nullptr, "with --level: reload the file whenever it is saved", nullptr,
       [](Options& o, auto&) { return o.watch = true; }},
      {"--seed", "S", "random seed (default 1)", "a whole number",
       [](Options& o, auto& v) { return Whole(v, o.seed, uint64_t{0}); }},
      {"--data-dir", "DIR", "where saved progress lives (default $XDG_DATA_HOME/stilts)", kPath,
       [](Options& o, auto& v) { return Path(o.dataDir, v); }},
      {"--remote-config", "FILE", "remote configuration values to serve", kPath,
       [](Options& o, auto& v) { return Path(o.remoteConfig, v); }},
      {"--services", "FILE", "service configuration instead of assets/services.json", kPath,
       [](Options& o, auto& v) { return Path(o.servicesConfig, v); }},
      {"--ads", "FILE", "ad network configuration (default assets/ads.json)", kPath,
       [](Options& o, auto& v) { return Path(o.ads, v); }},
      {"--watch-ads", nullptr, "the autopilot or script player accepts every video offer", nullptr,
       [](Options& o, auto&) { return o.watchAds = true; }},
      {"--screenshot", "FILE", "write the last frame as PNG (window)", kPath,
       [](Options& o, auto& v) { return Path(o.screenshot, v); }},
      {"--screenshot-every", "N",
       "with --screenshot: also write every Nth frame, FILE's name ending -fN (window)",
       kAtLeastOne, [](Options& o, auto& v) { return Whole(v, o.screenshotEvery, 1L); }},
      {"--open", "SCREEN",
       "once the first race is ready, open \"skins\" or \"skin-popup\"; \"pause\" pauses a "
       "running race (with --autoplay)",
       "skins, skin-popup or pause",
       [](Options& o, const std::string& v) {
         o.open = v;
         return v == "skins" || v == "skin-popup" || v == "pause";
       }},
      {"--size", "WxH", "window size (default 540x960)", "WxH, each at least 64",
       [](Options& o, const std::string& v) {
         auto x = v.find('x');
         return x != std::string::npos && Whole(v.substr(0, x), o.width, 64) &&
                Whole(v.substr(x + 1), o.height, 64);
       }},
      {"--verbose", nullptr, "echo the debug log to stderr", nullptr,
       [](Options& o, auto&) { return o.verbose = true; }},
      {"--help", nullptr, "this text", nullptr, [](Options& o, auto&) { return o.help = true; }},
  };
  return rows;
}

// After `stilts sim`; these come before the game rows, so --races and --seed mean theirs.
const std::vector<Row>& SimRows() {
  static const std::vector<Row> rows = {
      {"--races", "N", "races per level (default 100)", kSimRaceCount,
       [](Options& o, auto& v) { return Whole(v, o.simRaces, 1L, limits::kSimRaces); }},
      {"--level", "I|all", "which level (default all)", "a level index or 'all'",
       [](Options& o, const std::string& v) {
         if (v != "all") return Whole(v, o.simLevel, 0);
         o.simLevel = -1;
         return true;
       }},
      {"--seed", "S", "base seed (default 1)", "a whole number",
       [](Options& o, auto& v) { return Whole(v, o.seed, uint64_t{0}); }},
      {"--threads", "T", "worker threads (default: one per core)", kSimThreadCount,
       [](Options& o, auto& v) { return Whole(v, o.threads, 1, limits::kSimThreads); }},
      {"--json", nullptr, "print the report as one JSON object", nullptr,
       [](Options& o, auto&) { return o.json = true; }},
      {"--watch-ads", nullptr, "the headless player accepts every video offer it meets", nullptr,
       [](Options& o, auto&) { return o.watchAds = true; }},
      {"--player", "NAME",
       "who plays: autopilot (default), human (the human model), human:PROFILE (people drawn "
       "from a calibrated profile) or rhythms (each of the 54 fixed hold/release rhythms in "
       "turn)",
       "autopilot, human, human:PROFILE or rhythms", SetPlayer},
      {"--career", "N", "play N races in a row on one saved progress, buying upgrades", kAtLeastOne,
       [](Options& o, auto& v) { return Whole(v, o.career, 1L); }},
      {"--plot", "FILE", "with --career: write the career's curve as SVG", kPath,
       [](Options& o, auto& v) { return Path(o.plotFile, v); }},
      {"--shard", "I/N", "run only the I-th of N disjoint parts of the run (0 <= I < N)", kShard,
       [](Options& o, const std::string& v) {
         auto slash = v.find('/');
         return slash != std::string::npos && Whole(v.substr(0, slash), o.shardIndex, 0) &&
                Whole(v.substr(slash + 1), o.shardCount, 1, limits::kSimShards) &&
                o.shardIndex < o.shardCount;
       }},
  };
  return rows;
}

const Row* Find(const std::string& name, bool sim) {
  // The two arms have different types, so the result is a temporary string; binding it to a const
  // reference keeps it alive until the function returns.
  const std::string& n = name == "-h" ? "--help" : name;
  // Sim rows are tried before game rows, so a name found in both tables gets its sim meaning and
  // the other game options still parse after sim.
  if (sim)
    for (const Row& r : SimRows())
      if (n == r.name) return &r;
  for (const Row& r : GameRows())
    if (n == r.name) return &r;
  return nullptr;
}

void AppendRows(std::string& out, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    std::string left = std::string(r.name) + (r.arg ? std::string(" ") + r.arg : "");
    // snprintf cuts a line that outgrows this buffer, and the newline goes with it, so a row's
    // help has to stay well below 256 characters.
    char line[256];
    std::snprintf(line, sizeof line, "  %-21s %s\n", left.c_str(), r.help);
    out += line;
  }
}

}  // namespace

std::string UsageText() {
  std::string out = R"(usage: stilts [options]            play in a window
       stilts --headless [options] play without a display
       stilts sim [sim options]    run the balancing simulator
       stilts sim merge [--json] FILE...
                                   combine --shard reports (JSON) into the whole run's
       stilts tune ...             tune a level, or the drive, into a balance band
       stilts generate ...         compose new levels, each tuned into the band
       stilts events ...           summarise the local event log
       stilts levels [LEVEL.json...]
                                   the room under every bar of the shipped levels (or these)
       stilts calibrate SUMMARY.json [--out PROFILE.json] [--hold-out LEVEL,...]
                                   fit the human model's players to the devices' logs
                                   (stilts calibrate --help for the rest)

options:
)";
  AppendRows(out, GameRows());
  out += "\nsim options:\n";
  AppendRows(out, SimRows());
  out += "\ndesign tools and the event log:\n" + TuneUsage() + GenerateUsage() + EventsUsage();
  return out;
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  size_t i = 0;
  // The design tools parse their own options (app/design_command.cpp).
  if (!args.empty() && (args[0] == "tune" || args[0] == "generate" || args[0] == "levels")) {
    (args[0] == "tune" ? o.tune : args[0] == "generate" ? o.generate : o.levels) = true;
    o.designArgs.assign(args.begin() + 1, args.end());
    return true;
  }
  if (!args.empty() && args[0] == "sim") {
    o.sim = true;
    o.headless = true;
    i = 1;
    if (args.size() > 1 && args[1] == "merge") {
      o.merge = true;
      for (i = 2; i < args.size(); ++i) {
        if (args[i] == "--json")
          o.json = true;
        else if (args[i] == "--help" || args[i] == "-h")
          o.help = true;
        else if (args[i].starts_with("-")) {
          error = "sim merge: unknown option '" + args[i] + "' (see --help)";
          return false;
        } else
          o.mergeFiles.push_back(args[i]);
      }
      if (o.mergeFiles.empty() && !o.help) {
        error = "sim merge needs the shard reports to combine (FILE...)";
        return false;
      }
      return true;
    }
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Row* row = Find(a, o.sim);
    if (!row) {
      error = "unknown option '" + Printable(a, limits::kEchoBytes) + "' (see --help)";
      return false;
    }
    std::string v;
    if (row->arg) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      v = args[++i];
    }
    if (!row->set(o, v)) {
      error = "bad value for " + a + ": '" + Printable(v, limits::kEchoBytes) + "' (" +
              row->expected + ")";
      return false;
    }
  }
  if (!o.profileFile.empty()) {
    PlayerChoice choice;
    if (!ParsePlayerSpec("human:" + o.profileFile, choice, error)) {
      error = "--player human:" + Printable(o.profileFile, limits::kEchoBytes) + ": " + error;
      return false;
    }
    o.profile = choice.profile;
  }
  if (o.playerGiven && !o.sim && (o.autoplay || !o.inputFile.empty())) {
    error = "--player plays the racer itself: use it without --autoplay and --input";
    return false;
  }
  if (o.watch && o.levelFile.empty()) {
    error = "--watch reloads the file --level FILE names: give it one";
    return false;
  }
  if (o.screenshotEvery && o.screenshot.empty()) {
    error = "--screenshot-every names its pictures after --screenshot FILE: give it one";
    return false;
  }
  if (o.career && o.shardCount > 1) {
    error = "--career plays one saved progress in order and cannot be split with --shard";
    return false;
  }
  if (o.career && o.player == PlayerKind::Rhythm) {
    error = "--player rhythms races each rhythm on its own: use it without --career";
    return false;
  }
  if (!o.plotFile.empty() && !o.career) {
    error = "--plot draws a career: use it with --career N";
    return false;
  }
  if (!o.inputFile.empty() && o.autoplay) {
    error = "--input and --autoplay cannot be used together";
    return false;
  }
  return true;
}

}  // namespace stilts
