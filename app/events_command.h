// `stilts events`: a summary of the local event log.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// Runs `stilts events [--data-dir DIR] [--json]` (arguments after "events"); the exit code.
int RunEventsCommand(const std::vector<std::string>& args);
/// Its usage line, as its --help prints it.
std::string EventsUsage();

}  // namespace stilts
