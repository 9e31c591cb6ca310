// A `sim merge` input: a shard report as a file holds it, read and merged with itself.
#include <stdexcept>

#include "fuzz/fuzz.h"
#include "headless/report.h"
#include "headless/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  try {
    SimReport shard = SimReportFromJson(fuzz::Text(data, size), "shard.json");
    // What the reader lets through holds the counts a shard can have.
    for (const LevelStats& l : shard.levels)
      if (!LevelCountsError(l).empty()) __builtin_trap();
    SimReport whole = MergeShards({shard});
    if (whole.races != shard.races) __builtin_trap();
    MergeShards({shard, shard});  // the same shard twice: always refused
    __builtin_trap();
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
