// The `stilts` command line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/players.h"

namespace stilts {

struct Options {
  bool help = false;
  bool headless = false;
  bool autoplay = false;
  std::optional<long> frames;
  std::optional<long> races;
  std::string inputFile;
  uint64_t seed = 1;
  std::string dataDir;
  std::string remoteConfig;
  std::string servicesConfig;
  /// The ad networks' configuration file (default assets/ads.json).
  std::string ads;
  /// The headless player accepts every video offer it meets.
  bool watchAds = false;
  std::string screenshot;
  /// With a screenshot: also every this many frames, as "out-f600.png" and so on (0: none).
  long screenshotEvery = 0;
  std::string open;  // a screen to open once the first race is ready ("skins", "skin-popup")
  int width = 540, height = 960;
  bool verbose = false;

  // `stilts sim`
  bool sim = false;
  long simRaces = 100;
  int simLevel = -1;  // -1: all
  int threads = 0;    // 0: one per core
  bool json = false;
  long career = 0;  // 0: the balancing run; N: a career of N races
  PlayerKind player = PlayerKind::Autopilot;
  /// `--player human:FILE`: the profile file, and the population read from it.
  std::string profileFile;
  std::shared_ptr<const HumanProfile> profile;
  /// `--player` was given (headless races take the human model only when asked).
  bool playerGiven = false;
  std::string plotFile;
  int shardIndex = 0, shardCount = 1;
  bool merge = false;  // `stilts sim merge FILE...`
  std::vector<std::string> mergeFiles;

  // `stilts tune ...`, `stilts generate ...` and `stilts levels ...`: the words after the command.
  bool tune = false, generate = false, levels = false;
  std::vector<std::string> designArgs;

  // `stilts --level FILE [--watch]`: play that level file, reloading it when it is saved.
  std::string levelFile;
  bool watch = false;
};

/// Parses argv; on a bad option or value returns false with a one-line message in `error`.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string UsageText();

}  // namespace stilts
