// `stilts tune`, `stilts generate` and `stilts levels`: the level designer's tools.
#pragma once

#include <string>
#include <vector>

#include "design/tuner.h"

namespace stilts {

/// The options both tools share: the band, the players, the search and its threads.
struct DesignArgs {
  TuneOptions tune;
  bool json = false;
  std::vector<std::string> rest;  // what the shared options did not take
};

/// Reads the shared options, each count and band checked against its bounds; false with one
/// line naming the option and its range in `error`. Runs nothing.
bool ParseDesignArgs(const std::vector<std::string>& args, DesignArgs& d, std::string& error);

/// `stilts tune LEVEL.json [...]` or `stilts tune --tuning [...]` (args after "tune").
int RunTuneCommand(const std::vector<std::string>& args);
/// `stilts generate --seed N [--count K] --out DIR [...]` (args after "generate").
int RunGenerateCommand(const std::vector<std::string>& args);
/// `stilts levels [LEVEL.json...]`: how high each level's bars hang over their floor.
int RunLevelsCommand(const std::vector<std::string>& args);
/// The usage lines of `stilts tune` and of `stilts generate`, as their --help prints them.
std::string TuneUsage();
std::string GenerateUsage();

}  // namespace stilts
