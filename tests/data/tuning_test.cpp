// Tuning values are checked against their declared ranges; a bad one names file and key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/game.h"
#include "data/data_node.h"
#include "data/tuning.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// These counts and the coin value are pinned to the shipped tuning.json, so a change there needs
// one here.
TEST(Tuning, ShippedValuesLoad) {
  Tuning t = LoadTuning(DefaultAssetDir());
  EXPECT_EQ(t.bots.size(), 3u);
  EXPECT_EQ(t.startMarks.size(), 4u);
  EXPECT_GT(t.player.minSize, 0);
  EXPECT_FALSE(t.levels.empty());
  EXPECT_EQ(t.coinValue, 1);
}

// Every case goes through a real file and LoadTuning, not just the parser. The two minSize cases
// differ: 0.0 breaks the value's own range, while 5.0 is refused only by comparison with maxSize.
TEST(Tuning, BadValuesAreRefusedWithTheirPath) {
  nlohmann::json shipped;
  std::ifstream(DefaultAssetDir() + "/tuning.json") >> shipped;
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* expected;
  } cases[] = {
      {"/player/minSize", 0.0, "/player/minSize: expected a number from"},
      {"/player/minSize", 5.0, "/player/minSize: must not exceed maxSize"},
      {"/bots/1/force", "strong", "/bots/1/force: expected a number"},
      {"/gauge/maxAngle", 40.0, "/gauge/maxAngle: expected a number from 63"},
      {"/stairs/count", 0, "/stairs/count: expected a whole number from 1"},
      {"/coinValue", -1, "/coinValue: expected a whole number from 0"},
      {"/levels", nlohmann::json::array(), "/levels: needs at least one level"},
      {"/levels/0", "../outside.json", "/levels/0: expected a relative path inside assets/"},
  };
  char tmpl[] = "/tmp/stilts-tuning-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    // Starts from the shipped values again, so a case never sees the fault of the one before.
    nlohmann::json j = shipped;
    j[nlohmann::json::json_pointer(c.pointer)] = c.value;
    // Opening truncates the previous case's file, and the temporary stream closes at the
    // semicolon, so LoadTuning reads complete text.
    std::ofstream(dir / "tuning.json") << j.dump();
    try {
      LoadTuning(dir.string());
      // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("tuning.json: " + std::string(c.expected)),
                std::string::npos)
          << e.what();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace stilts
