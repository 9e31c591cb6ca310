// The tuning file; level paths are checked against the shipped asset folder.
#include "data/data_node.h"
#include "data/tuning.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  try {
    ParseTuning(DataNode::Parse(fuzz::Text(data, size), "tuning.json"), "tuning.json",
                STILTS_ASSET_DIR);
  } catch (const DataError&) {
  }
  return 0;
}
