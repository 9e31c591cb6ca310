#include "app/app.h"

#include <cstdio>
#include <iostream>

#include "app/options.h"
#include "app/sim_command.h"
#include "content/autopilot.h"
#include "content/game.h"
#include "content/input_script.h"
#include "content/race_driver.h"
#include "core/data_error.h"
#include "platform/settings_store.h"

namespace stilts {

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

GameConfig ConfigFrom(const Options& o) {
  GameConfig c;
  c.seed = o.seed;
  c.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  c.echoLog = o.verbose;
  c.sdk.remoteConfigPath = o.remoteConfig;
  return c;
}

int RunFrames(const Options& o) {
  World world(WorldConfig{o.seed, o.verbose});
  SetUpGame(world, ConfigFrom(o));
  for (long i = 0; i < *o.frames; ++i) world.Frame(kHeadlessFrame);
  return 0;
}

// Plays `races` races headless with the given finger, printing one JSON line per race.
int RunRaces(const Options& o, RaceFinger& finger) {
  World world(WorldConfig{o.seed, o.verbose});
  SetUpGame(world, ConfigFrom(o));
  RaceDriver driver(finger, [](const RaceResult& r) {
    std::printf("%s\n", ToJsonLine(r).c_str());
    std::fflush(stdout);
  });
  world.SetInputSource(&driver);
  // Generous: a race that outlasts this has a data fault the driver failed to see.
  const double limit = 20.0 + 300.0 * static_cast<double>(*o.races);
  while (driver.completedRaces() < *o.races) {
    if (world.time().time > limit) {
      std::fprintf(stderr, "stilts: races did not finish within %.0f s of game time\n", limit);
      return 1;
    }
    world.Frame(kHeadlessFrame);
  }
  world.Advance(0.5);  // let the next preparation run and save
  return 0;
}

}  // namespace

int RunApp(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    std::fprintf(stderr, "stilts: %s\n", error.c_str());
    return 2;
  }
  if (o.help) {
    std::cout << UsageText();
    return 0;
  }
  try {
    if (o.sim) return RunSimCommand(o);
    if (o.headless && o.races) {
      if (o.inputFile.empty() && !o.autoplay) {
        std::fprintf(stderr, "stilts: --races needs --input FILE or --autoplay\n");
        return 2;
      }
      std::unique_ptr<RaceFinger> finger;
      try {
        if (o.autoplay)
          finger = std::make_unique<Autopilot>();
        else
          finger = std::make_unique<ScriptFinger>(LoadInputScript(o.inputFile));
      } catch (const InputScriptError& e) {
        std::fprintf(stderr, "stilts: %s\n", e.what());
        return 2;
      }
      return RunRaces(o, *finger);
    }
    if (o.headless && o.frames) return RunFrames(o);
    std::fprintf(stderr, "stilts: nothing to do (try --headless --frames N, or --help)\n");
    return 2;
  } catch (const DataDirError& e) {
    std::fprintf(stderr, "stilts: %s\n", e.what());
    return 1;
  } catch (const DataError& e) {
    std::fprintf(stderr, "stilts: broken data file: %s\n", e.what());
    return 1;
  }
}

}  // namespace stilts
