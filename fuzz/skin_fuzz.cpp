// One skin record; the files it names are looked up in the shipped asset folder.
#include "data/data_node.h"
#include "fuzz/fuzz.h"
#include "skins/skin_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  try {
    ParseSkin(DataNode::Parse(fuzz::Text(data, size), "skin.json"), "skin.json", STILTS_ASSET_DIR);
  } catch (const DataError&) {
  }
  return 0;
}
