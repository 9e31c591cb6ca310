// The headless player's race lines and the event log tell one story, watching every video.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "core/saved_progress.h"
#include "platform/settings_store.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

TEST(RaceReports, FortyRacesWatchingVideosLogFortyStartsAndEachLineItsOwnStandings) {
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir scratch("stilts-reports");
    const std::string data = " --data-dir " + (scratch.path / "d").string();
    ProgramOutcome run = RunStilts("--headless --autoplay --races 40 --watch-ads --seed " +
                                   std::to_string(seed) + data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 40u);
    int skips = 0, upgradeVideos = 0, coins = 0;
    for (const std::string& l : lines) {
      auto r = nlohmann::json::parse(l);
      const auto& order = r["finishOrder"];
      const int place = r["place"];
      ASSERT_GE(place, 1) << l;
      ASSERT_GE(order.size(), static_cast<size_t>(place)) << "a place without its standings: " << l;
      EXPECT_EQ(order[place - 1], "Player") << l;
      for (const auto& v : r["videos"]) {
        skips += v == "LevelPass";
        upgradeVideos += v == "SpeedLevelUp" || v == "ScalingLevelUp";
      }
      // The driver buys nothing: a tap meant for a free upgrade must never pay coins.
      EXPECT_GE(r["coins"].get<int>(), coins) << l;
      coins = r["coins"];
    }
    EXPECT_GT(skips, 0) << "no level was skipped: the case this checks never came up";

    ProgramOutcome events = RunStilts("events --json" + data);
    ASSERT_EQ(events.exitCode, 0) << events.err;
    int starts = 0;
    const nlohmann::json summary = nlohmann::json::parse(events.out);
    for (const auto& level : summary["levels"]) starts += level["starts"].get<int>();
    EXPECT_EQ(starts, 40) << "one start per race, none after the last";

    auto store = OpenSettingsStore((scratch.path / "d").string(), nullptr);
    EXPECT_EQ(progress::SpeedLevel(*store) - 1 + progress::ScalingLevel(*store) - 1, upgradeVideos)
        << "every upgrade came from its video";
  }
}

}  // namespace
}  // namespace stilts
