// The finish stairs pay the block the player sees the racer on: over many races across the
// levels, the finish bonus opens with the multiplier of the block under the racer, and the
// racer is still on that block while the player reads it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/composition.h"
#include "content/game.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "race/game_manager.h"
#include "race/player_script.h"

namespace stilts {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The multiplier of the finish block under the racer's middle, or "" off the blocks.
std::string BlockUnder(const GameManager& gm, const Vec3& at) {
  const GameObject* b = FinishBlockAt(gm, at.z);
  return b && at.y > b->transform().position().y ? MultiplierText(b->transform().localScale().y)
                                                 : "";
}

TEST(FinishStairs, TheBonusPaysTheBlockTheRacerIsSeenOn) {
  World w(WorldConfig{11, false});
  GameConfig config;
  config.seed = 11;
  SetUpGame(w, config);
  Autopilot pilot;
  int races = 0;
  RaceDriver driver(pilot, [&](const RaceResult&) { ++races; });
  w.SetInputSource(&driver);
  constexpr int kRaces = 48;
  int opened = 0;
  std::set<std::string> paid;
  std::string seen;
  bool wasOpen = false;
  double openedAt = -1;
  while (races < kRaces && w.time().time < 60 * kRaces) {
    w.Frame(kFrame);
    GameManager* gm = GameManager::Instance(w);
    if (!gm || !gm->_playerScript) continue;
    PlayerScript& p = *gm->_playerScript;
    const bool open = p.coinReward && p.coinReward->activeInHierarchy();
    if (open && !wasOpen) {
      ++opened;
      seen = p.coinRewardCountText->text;
      paid.insert(seen);
      openedAt = w.time().time;
      std::string under = BlockUnder(*gm, p.transform().position());
      EXPECT_EQ(under, seen) << "race " << races << " at z "
                             << p.transform().position().z -
                                    gm->finishLine->transform().position().z;
    }
    if (open && openedAt >= 0 && w.time().time - openedAt >= 1.0) {
      openedAt = -1;
      std::string under = BlockUnder(*gm, p.transform().position());
      EXPECT_EQ(under, seen) << "race " << races << ", a second after the bonus opened";
    }
    wasOpen = open;
  }
  EXPECT_EQ(races, kRaces);
  EXPECT_EQ(opened, kRaces) << "every finished racer comes down on a block";
  EXPECT_GE(paid.size(), 3u) << "where a racer lands follows its speed";
}

}  // namespace
}  // namespace stilts
