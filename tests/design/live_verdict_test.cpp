// The live verdict: the line and its band, and a save that replaces the run before it.
#include "design/live_verdict.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/composition.h"
#include "content/game.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/tuning.h"

namespace stilts {
namespace {

// Sets the rates directly and leaves the win counts at their defaults, so what a test expects
// follows from the rates alone. The second and third bots get 0, which makes `bot` the top bot's
// rate.
LevelStats Stats(double win, double bot, double seconds, int stuck = 0) {
  LevelStats s;
  s.races = 200;
  s.playerWinRate = win;
  s.botWinRates = {bot, 0, 0};
  s.meanRaceSeconds = seconds;
  s.stuckRaces = stuck;
  return s;
}

TEST(LiveVerdict, TheLineNamesEachFigureOutsideItsBand) {
  VerdictOptions o;
  // The first stats are the autopilot's (YOU), the second the human's. The expected line takes the
  // bot rate and the seconds from the first: 31% and 27.5 s, not 30% and 29 s.
  Verdict in = Judge(o, Stats(0.42, 0.31, 27.5), Stats(0.38, 0.3, 29));
  EXPECT_EQ(in.line, "YOU 42% ± 3 · HUMAN 38% · TOP BOT 31% · 27.5 s · 0 STUCK");
  EXPECT_TRUE(in.InBand());
  // Each case breaks one limit and keeps the other figures inside theirs. A bot rate or race time
  // that is out in both stats is still reported once, while stuck races add up: 1 + 2 gives 3.
  for (const auto& [what, verdict, outside] :
       std::vector<std::tuple<const char*, Verdict, std::string>>{
           {"too hard", Judge(o, Stats(0.12, 0.5, 30), Stats(0.3, 0.5, 30)), "YOU 12% < 25%"},
           {"too easy", Judge(o, Stats(0.7, 0.2, 30), Stats(0.5, 0.2, 30)), "YOU 70% > 55%"},
           {"a person loses", Judge(o, Stats(0.3, 0.5, 30), Stats(0.05, 0.5, 30)),
            "HUMAN 5% < 15%"},
           {"a bot runs away", Judge(o, Stats(0.3, 0.6, 30), Stats(0.3, 0.6, 30)),
            "TOP BOT 60% > 55%"},
           {"too long", Judge(o, Stats(0.3, 0.3, 45), Stats(0.3, 0.3, 45)),
            "45.0 s outside 20..40 s"},
           {"stuck", Judge(o, Stats(0.3, 0.3, 30, 1), Stats(0.3, 0.3, 30, 2)), "3 STUCK"},
       }) {
    SCOPED_TRACE(what);
    // Stops here on an empty list, which the index below would read past.
    ASSERT_EQ(verdict.outside.size(), 1u);
    EXPECT_EQ(verdict.outside[0], outside);
  }
}

TEST(LiveVerdict, ASaveCancelsTheRunBeforeAndItsVerdictIsTheOneShown) {
  VerdictOptions o;
  o.setUp = SetUpSimulatedRace;
  o.assetDir = DefaultAssetDir();
  o.threads = 2;
  o.races = 3;
  const std::string file = o.assetDir + "/" + LoadTuning(o.assetDir).levels.at(0);
  auto level = std::make_shared<LevelData>(ParseLevelData(DataNode::LoadFile(file), file));
  // Bots at three times their pace: nobody else wins.
  auto hard = std::make_shared<LevelData>(*level);
  // Set on a copy, so the level handed to the first run keeps its own pace.
  hard->botPace = 3;
  LiveVerdict live(o);
  live.Start(level);
  live.Start(hard);
  std::optional<Verdict> v;
  // Polls for up to 6000 × 10 ms and keeps the first verdict to arrive, so one from the replaced
  // run would be caught by the checks below.
  for (int i = 0; i < 6000 && !v; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    v = live.Take();
  }
  ASSERT_TRUE(v) << "no verdict within a minute";
  EXPECT_EQ(v->autopilot.races, 3);
  EXPECT_EQ(v->human.races, 3);
  EXPECT_EQ(v->autopilot.wins, 0);
  EXPECT_FALSE(v->InBand());
  // Only the first entry is compared, since bots this fast may break other limits too.
  EXPECT_EQ(v->outside.front(), "YOU 0% < 25%");
  EXPECT_FALSE(live.Take()) << "a verdict is handed out once";
}

}  // namespace
}  // namespace stilts
