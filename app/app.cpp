#include "app/app.h"

#include <cstdio>
#include <iostream>

#include "app/options.h"
#include "content/game.h"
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
    if (o.headless && o.frames) return RunFrames(o);
    std::fprintf(stderr, "stilts: nothing to do (try --headless --frames N, or --help)\n");
    return 2;
  } catch (const DataDirError& e) {
    std::fprintf(stderr, "stilts: %s\n", e.what());
    return 1;
  }
}

}  // namespace stilts
