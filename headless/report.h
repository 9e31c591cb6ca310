// The reports headless runs print: one JSON line per race, and the simulator's summary. Both
// are built here so their field names and rounding cannot drift apart.
#pragma once

#include <string>

#include "headless/race_driver.h"
#include "headless/simulator.h"

namespace stilts {

/// One race as one JSON object on one line (the headless run's report format).
std::string ToJsonLine(const RaceResult& r);

/// Throws std::runtime_error naming the level when a level's winners and stuck races do not add
/// up to its races: such a report is never written.
void CheckReportCounts(const SimReport& r);

/// The simulator's report as one JSON object on one line, with the sums a merge needs; throws
/// as CheckReportCounts does.
std::string ToJsonLine(const SimReport& r);

/// Reads a report ToJsonLine wrote (a shard's, for merging). Throws std::invalid_argument naming
/// `source` when the text is not such a report.
SimReport SimReportFromJson(const std::string& text, const std::string& source);

/// Prints `r` as its JSON line on stdout and flushes, so a reader sees each race as it ends.
void PrintRaceLine(const RaceResult& r);

}  // namespace stilts
