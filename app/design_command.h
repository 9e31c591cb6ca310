// `stilts tune` and `stilts generate`: the level designer's tools on the simulator.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// `stilts tune LEVEL.json [...]` or `stilts tune --tuning [...]` (args after "tune").
int RunTuneCommand(const std::vector<std::string>& args);
/// `stilts generate --seed N [--count K] --out DIR [...]` (args after "generate").
int RunGenerateCommand(const std::vector<std::string>& args);
/// The usage lines of `stilts tune` and of `stilts generate`, as their --help prints them.
std::string TuneUsage();
std::string GenerateUsage();

}  // namespace stilts
