// The headless player's race lines and the event log tell one story, watching every video.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/saved_progress.h"
#include "platform/settings_store.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

TEST(RaceReports, FortyRacesWatchingVideosLogFortyStartsAndEachLineItsOwnStandings) {
  int skips = 0;  // over all three runs: a skip is up to the ads' luck in any one
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir scratch("stilts-reports");
    const std::string data = " --data-dir " + (scratch.path / "d").string();
    ProgramOutcome run = RunStilts("--headless --autoplay --races 40 --watch-ads --seed " +
                                   std::to_string(seed) + data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(lines.size(), 40u);
    int upgradeVideos = 0, coins = 0;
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
  EXPECT_GT(skips, 0) << "no level was skipped: the case this checks never came up";
}

TEST(RaceReports, AFreeUpgradeTheCoinsCannotBuyIsTakenWithItsVideo) {
  TempDir scratch("stilts-reports");
  const std::string dir = (scratch.path / "d").string();
  {
    // Both next levels cost more than the coin offer brings.
    auto store = OpenSettingsStore(dir, nullptr);
    // The store handle goes away at the end of this block, before the program opens the same
    // folder.
    store->SetInt(keys::MaxSpedd, 160);
    store->SetInt(keys::MaxSpeed, 160);
    store->SetInt(keys::ScaleUpSpeed, 5);
  }
  ProgramOutcome run = RunStilts("--headless --autoplay --races 1 --watch-ads --data-dir " + dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto line = nlohmann::json::parse(run.out);
  const auto& videos = line["videos"];
  for (const char* kind : {"Coins300", "SpeedLevelUp", "ScalingLevelUp"})
    EXPECT_NE(std::find(videos.begin(), videos.end(), kind), videos.end())
        << kind << ": " << run.out;
  EXPECT_GE(line["coins"].get<int>(), 300) << "coins paid for a free upgrade";
  auto store = OpenSettingsStore(dir, nullptr);
  // One upgrade adds 5 to the MaxSpedd value, 160 to 165, and 1 to ScaleUpSpeed, 5 to 6.
  EXPECT_EQ(store->GetInt(keys::MaxSpedd, 0), 165);
  EXPECT_EQ(store->GetInt(keys::ScaleUpSpeed, 0), 6);
}

}  // namespace
}  // namespace stilts
