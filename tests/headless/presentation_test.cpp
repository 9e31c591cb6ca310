// Work done for the drawn frame only (spinners, camera, standings) changes nothing in a race.
#include <gtest/gtest.h>

#include "app/composition.h"
#include "content/game.h"
#include "headless/simulator.h"

namespace stilts {
namespace {

// Runs the same level and seed twice, once bare and once with a renderer that counts its frames
// and draws nothing, and expects equal results. The second run wraps the usual world set-up in a
// lambda that adds the renderer afterwards.
struct NullRenderer : FrameRenderer {
  int frames = 0;
  void Render(World&) override { ++frames; }
};

TEST(Presentation, ARaceIsTheSameWithAndWithoutARenderer) {
  for (int level : {0, 3, LevelCount(DefaultAssetDir()) - 1}) {
    SCOPED_TRACE(level);
    NullRenderer drawn;
    RaceWorldSetUp withRenderer = [&](World& w, const std::string& dir, uint64_t seed) {
      SetUpSimulatedRace(w, dir, seed);
      w.SetFrameRenderer(&drawn);
    };
    long long plainFrames = 0, drawnFrames = 0;
    RaceResult plain = SimulateRace(SetUpSimulatedRace, DefaultAssetDir(), level, 3, &plainFrames);
    RaceResult seen = SimulateRace(withRenderer, DefaultAssetDir(), level, 3, &drawnFrames);
    // Without this the comparisons below could pass because the renderer was not called at all.
    ASSERT_GT(drawn.frames, 600);
    EXPECT_EQ(plain.result, seen.result);
    EXPECT_EQ(plain.finishOrder, seen.finishOrder);
    EXPECT_EQ(plain.place, seen.place);
    EXPECT_EQ(plain.raceSeconds, seen.raceSeconds);
    EXPECT_EQ(plain.coinsPaid, seen.coinsPaid);
    EXPECT_EQ(plain.coins, seen.coins);
    EXPECT_EQ(plain.winnerIndex, seen.winnerIndex);
    EXPECT_EQ(plainFrames, drawnFrames);
  }
}

}  // namespace
}  // namespace stilts
