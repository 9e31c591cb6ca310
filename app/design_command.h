// `stilts tune`, `stilts generate` and `stilts levels`: the level designer's tools.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// `stilts tune LEVEL.json [...]` or `stilts tune --tuning [...]` (args after "tune").
int RunTuneCommand(const std::vector<std::string>& args);
/// `stilts generate --seed N [--count K] --out DIR [...]` (args after "generate").
int RunGenerateCommand(const std::vector<std::string>& args);
/// `stilts levels [LEVEL.json...]`: how high each level's bars hang over their floor.
int RunLevelsCommand(const std::vector<std::string>& args);

}  // namespace stilts
