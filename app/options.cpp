#include "app/options.h"

#include <charconv>

namespace stilts {

namespace {

template <class T>
bool ParseNumber(const std::string& s, T& out, T min) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= min;
}

}  // namespace

std::string UsageText() {
  return R"(usage: stilts [options]            play in a window
       stilts --headless [options] play without a display
       stilts sim [sim options]    run the balancing simulator

options:
  --headless            run without a window (virtual 1/60 s frames)
  --frames N            run N frames, then exit
  --races N             play N races, printing one JSON line per race
  --input FILE          scripted finger: lines "<seconds> down|up" from the moment a race is ready
  --autoplay            the autopilot plays the player's racer
  --seed S              random seed (default 1)
  --data-dir DIR        where saved progress lives (default $XDG_DATA_HOME/stilts)
  --remote-config FILE  remote configuration values to serve
  --screenshot FILE     write the last frame as PNG (window)
  --ads FILE            ad network configuration (default assets/ads.json)
  --watch-ads           the autopilot or script player accepts every video offer
  --size WxH            window size (default 540x960)
  --verbose             echo the debug log to stderr
  --help                this text

sim options:
  --races N             races per level (default 100)
  --level I|all         which level (default all)
  --seed S              base seed (default 1)
  --threads T           worker threads (default: one per core)
  --json                print the report as one JSON object
)";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  size_t i = 0;
  if (!args.empty() && args[0] == "sim") {
    o.sim = true;
    o.headless = true;
    i = 1;
  }
  auto value = [&](const std::string& name, std::string& v) {
    if (i + 1 >= args.size()) {
      error = "option " + name + " needs a value";
      return false;
    }
    v = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto bad = [&](const char* what) {
      error = "bad value for " + a + ": '" + v + "' (" + what + ")";
      return false;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--watch-ads") {
      o.watchAds = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--json" && o.sim) {
      o.json = true;
    } else if (a == "--frames") {
      long n;
      if (!value(a, v)) return false;
      if (!ParseNumber(v, n, 1L)) return bad("a whole number of at least 1");
      o.frames = n;
    } else if (a == "--races") {
      long n;
      if (!value(a, v)) return false;
      if (!ParseNumber(v, n, 1L)) return bad("a whole number of at least 1");
      (o.sim ? o.simRaces : o.races.emplace()) = n;
    } else if (a == "--seed") {
      if (!value(a, v)) return false;
      if (!ParseNumber(v, o.seed, uint64_t{0})) return bad("a whole number");
    } else if (a == "--threads" && o.sim) {
      if (!value(a, v)) return false;
      if (!ParseNumber(v, o.threads, 1)) return bad("a whole number of at least 1");
    } else if (a == "--level" && o.sim) {
      if (!value(a, v)) return false;
      if (v == "all")
        o.simLevel = -1;
      else if (!ParseNumber(v, o.simLevel, 0))
        return bad("a level index or 'all'");
    } else if (a == "--input" || a == "--data-dir" || a == "--remote-config" ||
               a == "--screenshot" || a == "--ads") {
      if (!value(a, v)) return false;
      if (v.empty()) return bad("a path");
      (a == "--input"           ? o.inputFile
       : a == "--data-dir"      ? o.dataDir
       : a == "--remote-config" ? o.remoteConfig
       : a == "--ads"           ? o.ads
                                : o.screenshot) = v;
    } else if (a == "--size") {
      if (!value(a, v)) return false;
      auto x = v.find('x');
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width, 64) ||
          !ParseNumber(v.substr(x + 1), o.height, 64))
        return bad("WxH, each at least 64");
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  if (!o.inputFile.empty() && o.autoplay) {
    error = "--input and --autoplay cannot be used together";
    return false;
  }
  return true;
}

}  // namespace stilts
