// `stilts calibrate SUMMARY.json`: the human model's population fitted to the devices' play.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// Runs `stilts calibrate SUMMARY.json [...]` (arguments after "calibrate"); the exit code.
int RunCalibrateCommand(const std::vector<std::string>& args);

}  // namespace stilts
