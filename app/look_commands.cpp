/*
 * Implements two picture commands that share one argument style: options are checked first, and a
 * bad one ends the command with its usage line before any picture is read or drawn. One command
 * loads PNG files and prints a detail percentage for each. The other plays every listed level in
 * turn with an autopilot, drawing into a single window, and pastes a shrunken frame of each into
 * one sheet that is saved at the end. Without STILTS_WINDOWED both are replaced by stubs that
 * report the lack of a window and fail.
 */
#include "app/look_commands.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/composition.h"
#include "content/game.h"
#include "content/level_watch.h"
#include "data/tuning.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "race/game_manager.h"
#ifdef STILTS_WINDOWED
#include "render/image.h"
#include "render/window.h"
#endif

namespace stilts {

#ifdef STILTS_WINDOWED
namespace {

// The HUD's top rows (pause, level, coins, progress) take this share of a race frame's height.
constexpr double kHudShare = 0.13;

// The whole text must parse, so "5x" fails on the leftover character. Empty text needs its own
// test because strtod then stops at the terminator, as it does after a full parse. NaN fails both
// comparisons. `out` is overwritten even on failure, so callers must not use it then.
bool Number(const std::string& text, double min, double max, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && out >= min && out <= max;
}

// Exit code 2 marks bad arguments, while failures during the work return 1.
int Usage(const char* usage, const std::string& why) {
  std::fprintf(stderr, "stilts: %s\n%s", why.c_str(), usage);
  return 2;
}

}  // namespace

int RunDetailCommand(const std::vector<std::string>& args) {
  constexpr const char* kUsage = "usage: stilts detail [--from SHARE] PNG...\n";
  double from = kHudShare;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--from") {
      if (i + 1 >= args.size() || !Number(args[++i], 0, 1, from))
        return Usage(kUsage, "--from needs a share of the height from 0 to 1");
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return Usage(kUsage, "no picture named");
  for (const std::string& f : files) {
    render::Image image;
    if (!render::LoadPng(f, image)) {
      std::fprintf(stderr, "stilts: cannot read %s as a PNG\n", f.c_str());
      return 1;
    }
    // The product is cut to a whole row: a 640-pixel height at 0.13 gives 83.
    const double share = render::DetailShare(image, static_cast<int>(image.height * from));
    std::printf("%5.1f%%  %s (%dx%d)\n", share * 100, f.c_str(), image.width, image.height);
  }
  return 0;
}

int Gallery(const std::vector<std::string>& args) {
  constexpr const char* kUsage =
      "usage: stilts gallery [--out FILE] [--size WxH] [--seconds S] [--columns N]\n";
  std::string out = "docs/levels.png";
  int width = 360, height = 640, columns = 5;
  double seconds = 9;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option takes a value, so this test can come before the name is known.
    if (i + 1 >= args.size()) return Usage(kUsage, a + " needs a value");
    const std::string& v = args[++i];
    double n = 0;
    if (a == "--out") {
      out = v;
    } else if (a == "--size") {
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width < 64 || height < 64 ||
          width > 4096 || height > 4096)
        return Usage(kUsage, "--size needs WxH, each from 64 to 4096");
    } else if (a == "--seconds") {
      if (!Number(v, 0, 120, seconds)) return Usage(kUsage, "--seconds needs 0 to 120");
    } else if (a == "--columns") {
      if (!Number(v, 1, 20, n)) return Usage(kUsage, "--columns needs 1 to 20");
      columns = static_cast<int>(n);
    } else {
      return Usage(kUsage, "unknown option " + a);
    }
  }
  const std::string assetDir = DefaultAssetDir();
  const Tuning tuning = LoadTuning(assetDir);
  std::vector<std::string> levels = tuning.levels;
  levels.insert(levels.end(), tuning.alternativeLevels.begin(), tuning.alternativeLevels.end());

  render::WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.vsync = false;
  wo.assetDir = assetDir;
  render::Window window(wo);
  constexpr int kTile = 270, kGap = 6;
  // Multiplying before dividing keeps the aspect ratio in whole numbers: 270 * 640 / 360 is 480.
  // The lower bound on --size rules out a zero width.
  const int tileH = kTile * height / width;
  // Rounds up so a part-filled last row gets its space: 12 levels in 5 columns need 3 rows.
  const int rows = (static_cast<int>(levels.size()) + columns - 1) / columns;
  render::Image sheet;
  sheet.width = columns * (kTile + kGap) + kGap;
  sheet.height = rows * (tileH + kGap) + kGap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 40);
  for (size_t k = 0; k < levels.size(); ++k) {
    // Each level gets a fresh world, while the window is shared by all of them.
    World world(WorldConfig{1, false});
    GameConfig config;
    SetUpGame(world, config);
    LevelFileWatch level(assetDir + "/" + levels[k], false);
    Autopilot pilot;
    RaceDriver driver(pilot, [](const RaceResult&) {});
    window.SetChainedInput(&driver);
    world.SetInputSource(&window);
    world.SetFrameRenderer(&window);
    // Into the race by `seconds` of game time: the field spread out, the track ahead in view.
    double startedAt = -1;
    // Gives up after 200 seconds of game time. If the race has not run long enough by then, the
    // latest frame is used anyway.
    for (int frame = 0; frame < 60 * 200; ++frame) {
      world.Frame(1.0f / 60);
      level.AfterFrame(world, world.time().time);
      GameManager* gm = GameManager::Instance(world);
      if (startedAt < 0 && gm && gm->onPlay) startedAt = world.time().time;
      if (startedAt >= 0 && world.time().time - startedAt >= seconds) break;
    }
    render::Image frame;
    if (!window.ReadFrame(frame)) {
      std::fprintf(stderr, "stilts: %s drew no frame\n", levels[k].c_str());
      return 1;
    }
    const render::FrameTimings& t = window.lastFrameTimings();
    std::printf("%-40s %3d draw calls, %4d scenery items, %3d mesh objects\n", levels[k].c_str(),
                t.drawCalls, t.sceneryItems, t.meshObjects);
    // With 5 columns and 270x480 tiles, k = 7 lands in column 2, row 1, at x = 558 and y = 492.
    const int col = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
    render::Paste(sheet, render::Shrunk(frame, kTile), kGap + col * (kTile + kGap),
                  kGap + row * (tileH + kGap));
    // The driver and world die at the end of this pass but the window lives on, so the links
    // between them are cut first.
    window.SetChainedInput(nullptr);
    world.SetFrameRenderer(nullptr);
    world.SetInputSource(nullptr);
  }
  if (!render::SavePng(sheet, out)) {
    std::fprintf(stderr, "stilts: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%zu levels in %s\n", levels.size(), out.c_str());
  return 0;
}

// Turns exceptions thrown while playing or drawing into a message and exit code 1.
int RunGalleryCommand(const std::vector<std::string>& args) {
  try {
    return Gallery(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stilts: %s\n", e.what());
    return 1;
  }
}

#else

int RunDetailCommand(const std::vector<std::string>&) {
  std::fprintf(stderr, "stilts: this build has no window to read pictures with\n");
  return 1;
}

int RunGalleryCommand(const std::vector<std::string>&) {
  std::fprintf(stderr, "stilts: this build has no window to render the gallery in\n");
  return 1;
}

#endif

}  // namespace stilts
