// The race's state apart from its manager: the manager's fields of the same names are this
// state, a preparation starts it afresh, and finishers fill the table in crossing order.
#include "race/race_state.h"

#include "tests/support/race_fixture.h"

namespace stilts {
namespace {

class RaceStateTest : public RaceFixture {};

TEST_F(RaceStateTest, TheManagersFieldsAreTheRaceStateAndAPreparationResetsIt) {
  Boot();
  // The three lookups are compared by address: a copy with equal values would pass field checks at
  // first and then drift from the manager's.
  RaceState* race = RaceState::Of(w);
  ASSERT_EQ(race, &gm().race());
  ASSERT_EQ(race, gm().gameObject().GetComponent<RaceState>());
  EXPECT_EQ(player().race.get(), race);
  EXPECT_EQ(bot(0).race.get(), race);

  // Fields get values a fresh race would not have, so the checks after NextRace() prove a reset
  // and not merely untouched defaults.
  race->onPlay = true;
  race->touchedStairs = true;
  race->keysGived = true;
  race->lastReward = 42;
  race->RecordFinish("first");
  race->winnerReached = true;
  race->winner = gm().player;
  EXPECT_TRUE(gm().onPlay && gm().touchedStairs && gm().keysGived && gm().winnerReached);
  EXPECT_EQ(gm().reachedGamersCount, 1);
  EXPECT_EQ(gm().finishRankings[0]->text, "first");
  gm().isPerfectStart = true;  // and the other way round
  EXPECT_TRUE(race->isPerfectStart);

  // The pointer taken before the preparation is read after it, so the state must be reset in
  // place, not replaced.
  NextRace();
  EXPECT_FALSE(race->onPlay || race->touchedStairs || race->keysGived || race->winnerReached);
  EXPECT_FALSE(race->winner);
  EXPECT_EQ(race->reachedGamersCount, 0);
  for (const Ref<UiText>& row : race->finishRankings) EXPECT_EQ(row->text, "---");
  EXPECT_EQ(race->lastReward, 42) << "the doubling video pays the last race's stairs";
  EXPECT_TRUE(race->finishLine) << "the new level's finish line registered";
}

TEST_F(RaceStateTest, FinishersFillTheTableInOrderAndCountPastItsEnd) {
  Boot();
  RaceState& race = gm().race();
  const int rows = static_cast<int>(race.finishRankings.size());
  // RecordFinish returns the place counted from 1. With 3 rows, the fourth call must still return
  // 4, though no row is left for it.
  for (int i = 1; i <= rows + 1; ++i) EXPECT_EQ(race.RecordFinish("r" + std::to_string(i)), i);
  for (int i = 0; i < rows; ++i)
    EXPECT_EQ(race.finishRankings[i]->text, "r" + std::to_string(i + 1));

  const float line = race.finishLine->transform().position().z;
  // The line itself counts as crossed; a centimetre short does not.
  EXPECT_FALSE(race.Crossed(line - 0.01f));
  EXPECT_TRUE(race.Crossed(line));
  race.finishLine = nullptr;
  // The distance is huge so that only the null finish line can make this false.
  EXPECT_FALSE(race.Crossed(1e9f)) << "no finish line registered, no finish";
}

}  // namespace
}  // namespace stilts
