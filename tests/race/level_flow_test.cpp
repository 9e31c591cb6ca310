// Preparation, level choice, the rating prompt and the coin and key counters.
#include <array>
#include <cmath>
#include <set>

#include "bots/bot_ai.h"
#include "data/level_data.h"
#include "data/tuning.h"
#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

// Prepares races one after another and checks which level is loaded and what the manager saves and
// shows. Boot() makes the first preparation from the seeded settings and each NextRace() makes
// another, so a test changes a key or the override first and then prepares. Without an override
// the saved level chooses: below the level count it is the index, at the count the choice is
// random, and above it wraps. The remaining tests cover the counters, bot names and standings.
class LevelFlow : public RaceFixture {};

TEST_F(LevelFlow, FreshInstallPreparesTheFirstLevel) {
  Boot();
  EXPECT_EQ(gm().loadedLevelIndex, 0);
  EXPECT_EQ(gm().levelNumberText->text, "LEVEL 1");
  EXPECT_EQ(Progressions("start"), std::vector<std::string>{"Level(1)"});
  EXPECT_EQ(review->asked, 0);
  // One copy of the level must exist, since each preparation brings its own and has to remove the
  // one before.
  EXPECT_EQ(w.FindAllWithTag("Level").size(), 1u);
  EXPECT_TRUE(gm().finishLine) << "the level's finish line registers at its first tick";
  // Racers wait, held still, on their marks.
  EXPECT_FALSE(gm().onPlay);
  EXPECT_TRUE(gm().player->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(gm().pointer->activeSelf());
}

TEST_F(LevelFlow, EachLevelSetsTheBotsPace) {
  Boot();
  const Tuning t = LoadTuning(DefaultAssetDir());
  auto paceOf = [&](int level) {
    return LoadLevelData(DefaultAssetDir() + "/" + t.levels[static_cast<size_t>(level)]).botPace;
  };
  // With equal paces, a bot that kept its old value would pass unnoticed.
  ASSERT_NE(paceOf(0), paceOf(3)) << "pick two levels of different paces";
  // Going back to level 0 shows that the pace is set at each preparation and does not stick after
  // a change.
  for (int level : {0, 3, 0}) {
    gm().LoadLevelOverride = level;
    NextRace();
    ASSERT_EQ(gm().bots.size(), 3u);
    for (const Ref<GameObject>& bot : gm().bots)
      EXPECT_EQ(bot->GetComponent<BotAI>()->pace, paceOf(level)) << level;
  }
}

TEST_F(LevelFlow, RatingIsAskedAtTheSecondPreparationOnly) {
  Boot();
  // Boot() was the first preparation, so this is the second, the one that asks.
  NextRace();
  EXPECT_EQ(review->asked, 1);
  EXPECT_EQ(review->shown, 1);
  NextRace();
  NextRace();
  EXPECT_EQ(review->asked, 1);
  EXPECT_EQ(w.FindAllWithTag("Level").size(), 1u) << "the previous level copy is removed";
}

TEST_F(LevelFlow, OverrideForcesItsLevelLeavesTheSavedLevelAndNeverAsksForRating) {
  const int n = static_cast<int>(LoadTuning(DefaultAssetDir()).levels.size());
  // At the level count the saved level is drawn at random; a chosen level is not.
  Boot([n](SettingsStore& s) { s.SetInt(keys::ReachedLevel, n); });
  gm().LoadLevelOverride = 2;
  for (int i = 0; i < 3; ++i) {
    NextRace();
    EXPECT_EQ(gm().loadedLevelIndex, 2);
    EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), n);
    EXPECT_FALSE(Prefs(w).HasKey(keys::DisplayedLevel));
  }
  gm().GrantAward(RewardedVideoAwardType::LevelPass);
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), n) << "a skip of a chosen level moves nothing";
  EXPECT_FALSE(Prefs(w).HasKey(keys::DisplayedLevel));
  EXPECT_EQ(review->asked, 0);
  gm().LoadLevelOverride = -7;  // a negative override still names a level
  NextRace();
  EXPECT_EQ(gm().loadedLevelIndex, ((-7 % n) + n) % n);
}

TEST_F(LevelFlow, ReachedLevelAtTheLevelCountDrawsAtRandomAndAboveItWraps) {
  const int n = static_cast<int>(LoadTuning(DefaultAssetDir()).levels.size());
  Boot([n](SettingsStore& s) { s.SetInt(keys::ReachedLevel, n); });
  ASSERT_EQ(gm().levels.size(), static_cast<size_t>(n));
  std::set<int> seen{gm().loadedLevelIndex};
  for (int i = 0; i < 12; ++i) {
    NextRace();
    seen.insert(gm().loadedLevelIndex);
  }
  EXPECT_GT(seen.size(), 1u);
  // A skip at the count keeps it there: the next level is drawn at random too.
  gm().GrantAward(RewardedVideoAwardType::LevelPass);
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), n);
  EXPECT_EQ(Prefs(w).GetInt(keys::DisplayedLevel, 0), n + 1);
  Prefs(w).SetInt(keys::ReachedLevel, n + 1);
  NextRace();
  EXPECT_EQ(gm().loadedLevelIndex, 1);
}

TEST_F(LevelFlow, AStoreSkippedPastTheLastLevelIsBroughtBackAtStartUpKeepingTheShownLevel) {
  const int n = static_cast<int>(LoadTuning(DefaultAssetDir()).levels.size());
  // No "DisplayedLevel": the HUD read the reached level, and must keep showing that number.
  Boot([n](SettingsStore& s) { s.SetInt(keys::ReachedLevel, n + 21); });
  EXPECT_EQ(Prefs(w).GetInt(keys::ReachedLevel, 0), n);
  EXPECT_EQ(Prefs(w).GetInt(keys::DisplayedLevel, 0), n + 21);
  EXPECT_EQ(gm().levelNumberText->text, "LEVEL " + std::to_string(n + 22));
  std::set<int> seen{gm().loadedLevelIndex};
  for (int i = 0; i < 12; ++i) {
    NextRace();
    seen.insert(gm().loadedLevelIndex);
  }
  EXPECT_GT(seen.size(), 1u) << "the levels after the last are drawn at random";
}

TEST_F(LevelFlow, LevelCounterFallsBackToTheReachedLevel) {
  Boot([](SettingsStore& s) { s.SetInt(keys::ReachedLevel, 3); });
  // The label is one above the saved value: 3 reads as "LEVEL 4" while no displayed level is
  // saved. Once 9 is saved, it wins over the reached level.
  EXPECT_EQ(gm().levelNumberText->text, "LEVEL 4");
  Prefs(w).SetInt(keys::DisplayedLevel, 9);
  NextRace();
  EXPECT_EQ(gm().levelNumberText->text, "LEVEL 10");
}

TEST_F(LevelFlow, CoinAndKeyCountersSaveAtOnce) {
  Boot([](SettingsStore& s) {
    s.SetInt(keys::CoinCount, 120);
    s.SetInt(keys::KeyCount, 2);
  });
  EXPECT_EQ(gm().coinCountText->text, "120");
  gm().UpdateCoinCount(-20);
  EXPECT_EQ(Prefs(w).GetInt(keys::CoinCount, 0), 100);
  EXPECT_EQ(gm().coinCount, 100);

  gm().UpdateKeyCount(3);
  EXPECT_EQ(gm().keyCount, 3) << "capped at three";
  // The cap applies to what is stored: 2 + 3 was kept as 3, so one less is 2. A stored 5 would
  // have left 4.
  gm().UpdateKeyCount(-1);
  EXPECT_EQ(Prefs(w).GetInt(keys::KeyCount, 0), 2);
  int shown = 0;
  for (auto& k : gm().keyImages) shown += k->activeSelf();
  EXPECT_EQ(shown, 2);

  // Sums are saturated, never wrapped.
  Prefs(w).SetInt(keys::CoinCount, INT32_MAX - 5);
  // The sum starts from the value in the store, not from the 100 the manager held, and would pass
  // the largest 32-bit integer by 495.
  gm().UpdateCoinCount(500);
  EXPECT_EQ(gm().coinCount, INT32_MAX);
}

TEST_F(LevelFlow, BotNamesAreDistinctEveryRaceAndShownOverTheBots) {
  Boot();
  for (int race = 0; race < 20; ++race) {
    gm().GenerateNames();
    // A set drops repeats, so three entries mean three different names.
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
      names.insert(bot(i).playerName);
      EXPECT_EQ(bot(i).nameText->text, bot(i).playerName);
    }
    EXPECT_EQ(names.size(), 3u);
  }
  std::set<std::string> pool(gm().namePool.begin(), gm().namePool.end());
  // A name listed twice in the pool could give two bots the same name even from different places.
  EXPECT_EQ(pool.size(), 16u);
}

TEST_F(LevelFlow, StandingsBeforeTheStartAndProgressMarkers) {
  struct NullRenderer : FrameRenderer {
    void Render(World&) override {}
  } drawn;  // standings are kept for a drawn frame only
  // Set before Boot(), so that frames count as drawn from the start and the standings are worked
  // out.
  w.SetFrameRenderer(&drawn);
  Boot();
  // All four wait at z = 0: everyone shows rank 1 and the rows keep their dashes.
  w.Frame(kFrame);
  EXPECT_EQ(player().ratingIndexText->text, "1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bot(i).ratingIndexText->text, "1");
  for (auto& row : gm().rankTexts) EXPECT_EQ(row->text, "---");

  // Progress markers: 25% of the way to a finish at z = 800 sits at x = -100.
  gm().finishLine->transform().SetPosition({0, 0, 800});
  // Entry 0 is the player, so gamers[2] is bot(1). Markers run from x = -200 to 200: 200 / 800
  // gives -200 + 0.25 × 400 = -100, and 900 is held at the right end.
  gm().gamers[1]->transform().SetPosition({0, 1, 200});
  gm().gamers[2]->transform().SetPosition({0, 1, 900});
  gm().gamers[3]->transform().SetPosition({0, 1, 100});
  // The flag is set directly, which puts the race in progress without a start touch.
  gm().onPlay = true;
  w.Frame(kFrame);
  EXPECT_NEAR(gm().reachedPoints[1]->transform().localPosition().x, -100, 0.05);
  EXPECT_FLOAT_EQ(gm().reachedPoints[2]->transform().localPosition().x, 200) << "clamped";
  EXPECT_FLOAT_EQ(gm().reachedPoints[1]->transform().localPosition().y, -50);
  // The leader has the last row; the player, last at z = 0, has the first, in yellow.
  EXPECT_EQ(gm().rankTexts[3]->text, bot(1).playerName);
  // Rows fill from the back: z = 900, 200, 100 and 0 go to rows 3, 2, 1 and 0.
  EXPECT_EQ(gm().rankTexts[0]->text, player().playerName);
  EXPECT_EQ(gm().rankTexts[0]->color, Color::Yellow());
  EXPECT_EQ(gm().rankTexts[3]->color, Color::White());
}

// Racers at exactly equal z share the tie's best rank, yet each fills a row of its own: read
// from the leader down, tied racers stand in `gamers` order.
TEST_F(LevelFlow, TiedRacersEachFillOneRow) {
  struct NullRenderer : FrameRenderer {
    void Render(World&) override {}
  } drawn;
  w.SetFrameRenderer(&drawn);
  Boot();
  struct Case {
    std::array<float, 4> z;           // gamers[0..3], the player first
    std::array<int, 4> rowsTopDown;   // gamers index per row, the leader's row first
    std::array<const char*, 4> rank;  // rank label per gamer
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 1, 2, 3}, {"1", "1", "1", "1"}},   // the start
      {{5, 9, 9, 1}, {1, 2, 0, 3}, {"3", "1", "1", "4"}},   // two tied in the lead
      {{7, 3, 20, 3}, {2, 0, 1, 3}, {"2", "3", "1", "3"}},  // a tie behind
      {{2, 2, 2, 30}, {3, 0, 1, 2}, {"2", "2", "2", "1"}},  // three tied behind a leader
  };
  // The bots stay on their marks: only the z set here decides.
  for (int i = 1; i < 4; ++i) gm().gamers[i]->GetComponent<BotAI>()->SetEnabled(false);
  gm().onPlay = true;
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) gm().gamers[i]->transform().SetPosition({0, 1, c.z[i]});
    w.Frame(kFrame);
    for (int p = 0; p < 4; ++p) {
      Racer* r = gm().gamers[c.rowsTopDown[p]]->GetComponent<Racer>();
      const UiText& row = *gm().rankTexts[3 - p];
      EXPECT_EQ(row.text, r->playerName) << "row " << p << " with z " << c.z[0] << "," << c.z[1];
      EXPECT_EQ(row.color, c.rowsTopDown[p] == 0 ? Color::Yellow() : Color::White());
      EXPECT_EQ(gm().gamers[p]->GetComponent<Racer>()->ratingIndexText->text, c.rank[p]);
    }
  }
}

// A race ends at any roll. The next one starts as the launch's first did, upright: a racer left
// tilted meets the start, and every wall after it, with its legs elsewhere.
TEST_F(LevelFlow, EveryRaceStartsUprightHoweverTheLastEnded) {
  Boot();
  std::vector<GameObject*> racers{gm().player.get()};
  for (const Ref<GameObject>& b : gm().bots) racers.push_back(b.get());
  ASSERT_EQ(racers.size(), 4u);
  std::vector<Quat> first;
  for (GameObject* r : racers) first.push_back(r->transform().rotation());
  auto tilt = [&](size_t i) {
    return 1 - std::abs(Dot(racers[i]->transform().rotation(), first[i]));
  };
  TapWorld();
  for (int i = 0; i < 150; ++i) w.Frame(kFrame);
  ASSERT_TRUE(gm().onPlay);
  for (size_t i = 0; i < racers.size(); ++i) ASSERT_GT(tilt(i), 1e-3) << "racer " << i << " rolled";
  NextRace();
  ASSERT_FALSE(gm().onPlay);
  for (size_t i = 0; i < racers.size(); ++i) {
    EXPECT_LT(tilt(i), 1e-6) << "racer " << i;
    EXPECT_EQ(racers[i]->transform().position(), racers[i]->GetComponent<Racer>()->firstTransform);
  }
}

}  // namespace
}  // namespace stilts
