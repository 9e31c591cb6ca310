#include "app/app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/calibrate_command.h"
#include "app/composition.h"
#include "app/design_command.h"
#include "app/events_command.h"
#include "app/options.h"
#include "app/sim_command.h"
#include "app/watch_verdict.h"
#include "content/game.h"
#include "content/level_watch.h"
#include "content/pause_menu.h"
#include "content/scene/skin_screens.h"
#include "content/ui_builder.h"
#include "data/data_node.h"
#include "data/limits.h"
#include "headless/autopilot.h"
#include "headless/human_player.h"
#include "headless/input_script.h"
#include "headless/race_driver.h"
#include "headless/report.h"
#include "platform/file_write.h"
#include "platform/settings_store.h"
#ifdef STILTS_WINDOWED
#include "render/window.h"
#endif
#ifdef STILTS_AUDIO
#include "audio/sdl_audio.h"
#endif

namespace stilts {

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

GameConfig ConfigFrom(const Options& o) {
  GameConfig c;
  c.seed = o.seed;
  c.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  // A level under design plays on progress of its own unless a directory is named.
  if (!o.levelFile.empty() && o.dataDir.empty()) c.dataDir.clear();
  c.echoLog = o.verbose;
  c.sdk.remoteConfigPath = o.remoteConfig;
  c.sdk.servicesConfigPath = o.servicesConfig;
  c.adsConfigPath = o.ads;
  return c;
}

std::unique_ptr<LevelFileWatch> WatchFrom(const Options& o) {
  if (o.levelFile.empty()) return nullptr;
  return std::make_unique<LevelFileWatch>(o.levelFile, o.watch);
}

int RunFrames(const Options& o) {
  World world(WorldConfig{o.seed, o.verbose});
  SetUpGame(world, ConfigFrom(o));
  std::unique_ptr<LevelFileWatch> watch = WatchFrom(o);
  for (long i = 0; i < *o.frames; ++i) {
    world.Frame(kHeadlessFrame);
    if (watch) watch->AfterFrame(world, world.time().time);
  }
  return 0;
}

// Plays `races` races headless with the given finger, printing one JSON line per race.
int RunRaces(const Options& o, RaceFinger& finger) {
  World world(WorldConfig{o.seed, o.verbose});
  SetUpGame(world, ConfigFrom(o));
  std::unique_ptr<LevelFileWatch> watch = WatchFrom(o);
  RaceDriver driver(finger, PrintRaceLine);
  driver.watchAds = o.watchAds;
  world.SetInputSource(&driver);
  // Generous: a race that outlasts this has a data fault the driver failed to see.
  const double limit = 20.0 + limits::kRaceSeconds * static_cast<double>(*o.races);
  while (driver.completedRaces() < *o.races) {
    if (world.time().time > limit) {
      std::fprintf(stderr, "stilts: races did not finish within %.0f s of game time\n", limit);
      return 1;
    }
    world.Frame(kHeadlessFrame);
    if (watch) watch->AfterFrame(world, world.time().time);
  }
  // Stop before the next preparation: it would report the start of a race nobody plays. Every
  // saved value was written when it changed.
  return 0;
}

#ifdef STILTS_WINDOWED
// A window plays sound: the mixer takes over the saved switches from the silent audio.
// Builds without a mixer keep the silent one.
void InstallWindowAudio([[maybe_unused]] World& world) {
#ifdef STILTS_AUDIO
  const Audio& silent = *world.Service<Audio>();
  const bool sound = silent.soundOn(), music = silent.musicOn();
  world.SetService<Audio>(audio::OpenWindowAudio(world.log(), sound, music));
#endif
}

// A picture the command line asked for: a failure is its one line on stderr, verbose or not.
bool Screenshot(render::Window& window, const std::string& path) {
  std::string why;
  if (window.SaveScreenshot(path, &why)) return true;
  std::fprintf(stderr, "stilts: %s\n", Printable(why, 500).c_str());
  return false;
}

// Saving failed mid-game (a full disk, most often): the player is told on screen, over a game
// that no longer runs, before the window closes. What was saved before stays saved.
int ShowSaveFailure(World& world, render::Window& window, const DataDirError& e, const Options& o) {
  std::fprintf(stderr, "stilts: %s\n", Printable(e.what(), 1000).c_str());
  UiBuilder ui(world);
  GameObject& panel =
      ui.Panel("SaveFailedNotice", nullptr, {0.5f, 0.5f}, {0, 0}, {500, 260}, UiStyle::kPanel);
  if (auto* rect = panel.GetComponent<UiRect>()) rect->layer = 200;  // over every menu
  UiText& text =
      ui.Text("SaveFailedText", &panel.transform(), {0.5f, 0.5f}, {0, 0}, {460, 220},
              e.diskFull() ? "THE DISK IS FULL\n\nYour progress so far is saved.\nFree some space, "
                             "then play again."
                           : "PROGRESS CANNOT BE SAVED\n\nYour progress so far is saved.\nThe game "
                             "will close now.",
              24, UiStyle::kRed);
  if (auto* rect = text.gameObject().GetComponent<UiRect>()) rect->layer = 201;
  // Drawn without running the game, which would only try to save again.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  for (int frame = 0; frame < 240 && !window.quitRequested(); ++frame) {
    if (!o.frames && std::chrono::steady_clock::now() > until) break;
    window.Poll(world);
    window.Render(world);
  }
  if (!o.screenshot.empty()) Screenshot(window, o.screenshot);
  return 1;
}

// Plays in a window. With --frames the clock runs in fixed 1/60 s steps (screenshots come out
// the same every run); otherwise it follows the wall clock.
int RunWindowed(Options o, RaceFinger* finger) {
  // A picture that cannot be written is known before the first frame, not after the last.
  if (!o.screenshot.empty()) {
    if (OutputTarget t = CheckOutputFile(o.screenshot); !t.error.empty()) {
      std::fprintf(stderr, "stilts: screenshot not saved: %s\n", Printable(t.error, 500).c_str());
      return 1;
    }
  }
  World world(WorldConfig{o.seed, o.verbose});
  SetUpGame(world, ConfigFrom(o));
  InstallWindowAudio(world);
  render::WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.vsync = !o.frames;
  wo.assetDir = DefaultAssetDir();
  wo.log = &world.log();
  render::Window window(wo);
  // Service SDK workers run beside the frames in real time, as on a device.
  world.SetRealTimeWorkers(!o.frames);
  world.SetInputSource(&window);
  world.SetFrameRenderer(&window);
  std::unique_ptr<RaceDriver> driver;
  if (finger) {
    driver = std::make_unique<RaceDriver>(*finger, PrintRaceLine);
    driver->watchAds = o.watchAds;
    window.SetChainedInput(driver.get());
  }
  std::unique_ptr<LevelFileWatch> watch = WatchFrom(o);
  std::unique_ptr<WatchVerdict> verdict = o.watch ? std::make_unique<WatchVerdict>(o) : nullptr;
  auto last = std::chrono::steady_clock::now();
  const auto began = last;
  long shotAt = -1, verdictShotAt = -1;
  try {
    for (long frame = 0; !window.quitRequested(); ++frame) {
      if (o.frames && frame >= *o.frames) break;
      auto now = std::chrono::steady_clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      world.Frame(o.frames ? kHeadlessFrame : std::clamp(dt, 0.001f, 0.1f));
      const double frameSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count();
      // A saved file is looked for on the wall clock: a designer saves in real time.
      if (watch) {
        int saves = watch->saves();
        watch->AfterFrame(world, std::chrono::duration<double>(now - began).count());
        // Each save gets a picture of its own a moment later: "out.png" becomes "out-1.png"...
        if (watch->saves() != saves) shotAt = frame + 30;
        if (verdict && verdict->AfterFrame(world, *watch, frameSeconds)) {
          std::fprintf(stderr, "stilts: verdict: %s\n", verdict->lastLine().c_str());
          verdictShotAt = frame + 2;  // once the line is drawn
        }
        if (frame == verdictShotAt && !o.screenshot.empty()) {
          std::string stem = o.screenshot.substr(0, o.screenshot.rfind('.'));
          window.SaveScreenshot(stem + "-verdict-" + std::to_string(watch->loads()) + ".png");
        }
        if (frame == shotAt && !o.screenshot.empty()) {
          std::string stem = o.screenshot.substr(0, o.screenshot.rfind('.'));
          window.SaveScreenshot(stem + "-" + std::to_string(watch->saves()) + ".png");
        }
      }
      // A level looked at over a whole race: pictures along the way, not just the last frame.
      if (o.screenshotEvery && frame > 0 && frame % o.screenshotEvery == 0) {
        std::string stem = o.screenshot.substr(0, o.screenshot.rfind('.'));
        if (!Screenshot(window, stem + "-f" + std::to_string(frame) + ".png")) return 1;
      }
      if (!o.open.empty() &&
          (o.open == "pause" ? OpenPauseMenu(world) : OpenSkinScreen(world, o.open)))
        o.open.clear();
    }
  } catch (const DataDirError& e) {
    return ShowSaveFailure(world, window, e, o);
  }
  if (verdict) std::fprintf(stderr, "stilts: %s\n", verdict->FrameTimes().c_str());
  if (!o.screenshot.empty() && !Screenshot(window, o.screenshot)) return 1;
  return 0;
}
#endif

// The finger for races: the autopilot, a script, or none (a person plays).
std::unique_ptr<RaceFinger> MakeFinger(const Options& o) {
  if (o.autoplay) return std::make_unique<Autopilot>();
  // One person plays every race of the run, as one device's owner does.
  if (o.headless && o.playerGiven && o.player == PlayerKind::Human)
    return o.profile ? std::make_unique<HumanPlayer>(o.seed, o.profile->Person(o.seed))
                     : std::make_unique<HumanPlayer>(o.seed);
  if (!o.inputFile.empty()) return std::make_unique<ScriptFinger>(LoadInputScript(o.inputFile));
  return nullptr;
}

int RunCommand(const std::vector<std::string>& args);

}  // namespace

int RunApp(const std::vector<std::string>& args) {
  const int code = RunCommand(args);
  // What a command printed is its result: lost output (a full disk, a closed pipe) is a failure
  // however the command itself went.
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int err = errno;
  // A command that failed has said why already.
  if (code == 0 && (!flushed || std::ferror(stdout) || !std::cout)) {
    std::fprintf(stderr, "stilts: cannot write to standard output: %s\n",
                 err ? std::strerror(err) : "write error");
    return 1;
  }
  return code;
}

namespace {

int RunCommand(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "events") return RunEventsCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "calibrate")
    return RunCalibrateCommand({args.begin() + 1, args.end()});
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    std::fprintf(stderr, "stilts: %s\n", error.c_str());
    return 2;
  }
  if (o.help) {
    // Longer than stdout's buffer: written and checked here, where the reason is still known.
    const std::string text = UsageText();
    std::cout.flush();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      const int err = errno;
      std::fprintf(stderr, "stilts: cannot write to standard output: %s\n",
                   err ? std::strerror(err) : "write error");
      std::clearerr(stdout);
      return 1;
    }
    return 0;
  }
  try {
    if (o.sim) return RunSimCommand(o);
    if (o.tune) return RunTuneCommand(o.designArgs);
    if (o.generate) return RunGenerateCommand(o.designArgs);
    if (o.levels) return RunLevelsCommand(o.designArgs);
    // Every input problem is reported before the game starts.
    if (!o.inputFile.empty()) LoadInputScript(o.inputFile);
    if (o.headless && o.races) {
      if (o.inputFile.empty() && !o.autoplay && !o.playerGiven) {
        std::fprintf(stderr, "stilts: --races needs --input FILE, --autoplay or --player\n");
        return 2;
      }
      return RunRaces(o, *MakeFinger(o));
    }
    if (o.headless && o.frames) return RunFrames(o);
    if (o.headless) {
      std::fprintf(stderr, "stilts: --headless needs --frames N or --races N\n");
      return 2;
    }
    std::string why = "this build has no window";
#ifdef STILTS_WINDOWED
    // Playing needs a screen a person can see; a screenshot may render off screen.
    bool interactive = o.screenshot.empty() && !o.frames;
    bool screen =
        std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
    if (interactive && !screen)
      why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    else if (render::DisplayAvailable(&why))
      return RunWindowed(o, MakeFinger(o).get());
#endif
    // No display: show what the game does instead of failing.
    std::fprintf(stderr, "stilts: no display (%s); playing three autopilot races headless\n",
                 why.c_str());
    Options headless = o;
    headless.headless = true;
    headless.races = 3;
    Autopilot pilot;
    return RunRaces(headless, pilot);
  } catch (const DataDirError& e) {
    std::fprintf(stderr, "stilts: %s\n", e.what());
    return 1;
  } catch (const InputScriptError& e) {
    std::fprintf(stderr, "stilts: %s\n", e.what());
    return 2;
  } catch (const DataError& e) {
    std::fprintf(stderr, "stilts: broken data file: %s\n", e.what());
    return 1;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "stilts: %s\n", Printable(e.what(), 1000).c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "stilts: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    // A fault of ours, not of the input: still one line and an exit code, never an abort.
    std::fprintf(stderr, "stilts: internal error: %s\n", Printable(e.what(), 1000).c_str());
    return 1;
  }
}

}  // namespace

}  // namespace stilts
