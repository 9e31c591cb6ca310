// A career on one saved progress: the wallet, the upgrades bought through the menu, the curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/composition.h"
#include "headless/career.h"
#include "progression/upgrades_menu.h"

namespace stilts {
namespace {

// Plays whole careers headless on one seed and checks the money trail from race to race. The first
// test replays the purchase rule beside the report, carrying wallet and levels forward; the second
// runs the same career twice and compares the JSON; the last hands made-up races to Summarize and
// RollingWinRate. Career passes its seed both to the run and to the world it sets up.
CareerReport Career(int races, uint64_t seed) {
  CareerOptions o;
  o.races = races;
  o.seed = seed;
  o.setUp = [seed](World& w) {
    GameConfig g;
    g.seed = seed;
    SetUpGame(w, g);
  };
  return RunCareer(o);
}

// wallSeconds is measured time and differs between equal careers, so it has to go before the texts
// are compared.
std::string WithoutWallTime(const CareerReport& r) {
  auto j = nlohmann::json::parse(ToJsonLine(r));
  j.erase("wallSeconds");
  return j.dump();
}

TEST(Career, BuysTheCheapestAffordableUpgradeAndNeverGoesNegative) {
  const CareerReport r = Career(30, 4);
  ASSERT_EQ(r.races, 30);
  int speed = 1, growth = 1, bought = 0, balance = 0;
  for (const CareerRace& c : r.perRace) {
    SCOPED_TRACE(c.race);
    EXPECT_EQ(c.coinsBefore, balance) << "the wallet carries over from race to race";
    EXPECT_GE(c.coinsBefore - c.spent, 0);
    EXPECT_GE(c.coinsAfter, 0);
    EXPECT_TRUE(c.result == "won" || c.result == "lost") << c.result;
    const int speedPrice = speed * UpgradesMenu::kPricePerLevel;
    const int growthPrice = growth * UpgradesMenu::kPricePerLevel;
    // A track at its top level gets 1 << 30 as its price, so min picks the other one; with both at
    // the top no wallet reaches it and the race must buy nothing. At speed 2 and growth 1 the
    // cheapest is growth, at one kPricePerLevel.
    const int cheapest = std::min(speed < UpgradesMenu::kMaxSpeedLevel ? speedPrice : 1 << 30,
                                  growth < UpgradesMenu::kMaxScalingLevel ? growthPrice : 1 << 30);
    if (c.bought.empty()) {
      EXPECT_LT(c.coinsBefore, cheapest) << "an affordable upgrade was left unbought";
      EXPECT_EQ(c.spent, 0);
      EXPECT_EQ(c.speedLevel, speed);
      EXPECT_EQ(c.growthLevel, growth);
    } else {
      ++bought;
      EXPECT_EQ(c.spent, cheapest);
      EXPECT_LE(c.spent, c.coinsBefore);
      if (c.bought == "speed") {
        EXPECT_EQ(c.speedLevel, speed + 1);
        EXPECT_EQ(c.growthLevel, growth);
      } else {
        EXPECT_EQ(c.bought, "growth");
        EXPECT_EQ(c.growthLevel, growth + 1);
        EXPECT_EQ(c.speedLevel, speed);
      }
    }
    speed = c.speedLevel;
    growth = c.growthLevel;
    balance = c.coinsAfter;
  }
  EXPECT_GE(bought, 2) << "thirty races earn more than two upgrades";
  const CareerSummary s = Summarize(r);
  EXPECT_EQ(static_cast<int>(s.speedUpgradeRaces.size() + s.growthUpgradeRaces.size()), bought);
  EXPECT_EQ(s.winRateByBlock.size(), 3u);
  EXPECT_GT(s.reachedLevel, 0);
}

TEST(Career, SameSeedSameCareer) {
  EXPECT_EQ(WithoutWallTime(Career(12, 9)), WithoutWallTime(Career(12, 9)));
}

TEST(Career, SummaryReadsTheCurve) {
  CareerReport r;
  // Ten wins then two losses; speed reaches the top at race 12, growth never does.
  for (int i = 1; i <= 12; ++i) {
    CareerRace c;
    c.race = i;
    c.result = i <= 10 ? "won" : "lost";
    // Levels run from 3 at race 1 to 14 at race 12 against a start of 1, so all twelve races count
    // as speed upgrades.
    c.speedLevel = std::min(UpgradesMenu::kMaxSpeedLevel, i + 2);
    c.growthLevel = i == 12 ? 2 : 1;
    c.coinsBefore = 100;
    c.coinsAfter = 150;
    c.skinsOwned = i < 6 ? 1 : 3;
    // Gives 1 2 3 4 5 0 1 2 3 4 4 4: the one drop, at race 6, is the single skin offered.
    c.skinProgression = std::min(i, 10) % 6;  // the sixth win completes a bar
    r.perRace.push_back(c);
  }
  r.races = 12;
  CareerSummary s = Summarize(r);
  EXPECT_EQ(s.speedMaxedAtRace, 12);
  EXPECT_EQ(s.growthMaxedAtRace, -1);
  EXPECT_EQ(s.speedUpgradeRaces.size(), 12u);
  EXPECT_EQ(s.growthUpgradeRaces, std::vector<int>{12});
  EXPECT_EQ(s.winRateByBlock, (std::vector<double>{1.0, 0.0}));
  EXPECT_DOUBLE_EQ(s.meanCoinsPerRace, 50);
  EXPECT_EQ(s.skinsUnlocked, 2);
  EXPECT_EQ(s.skinsOffered, 1);
  std::vector<double> rolling = RollingWinRate(r, 10);
  EXPECT_DOUBLE_EQ(rolling[9], 1.0);
  // Index 11 covers races 3 to 12: eight wins in ten.
  EXPECT_DOUBLE_EQ(rolling[11], 0.8);
}

}  // namespace
}  // namespace stilts
