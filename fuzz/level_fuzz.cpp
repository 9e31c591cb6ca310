// A level file, from bytes to the records the scene is built from.
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/limits.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  try {
    LevelData level =
        ParseLevelData(DataNode::Parse(fuzz::Text(data, size), "level.json"), "level.json");
    if (level.track.size() > limits::kTrackPieces || level.coins.size() > limits::kCoins ||
        level.finishSection.size() > limits::kFinishPieces)
      __builtin_trap();  // a limit that did not hold
  } catch (const DataError&) {
  }
  return 0;
}
