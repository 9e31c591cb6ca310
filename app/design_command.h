// `stilts tune`: the level designer's tools on the simulator.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// `stilts tune LEVEL.json [...]` or `stilts tune --tuning [...]` (args after "tune").
int RunTuneCommand(const std::vector<std::string>& args);

}  // namespace stilts
