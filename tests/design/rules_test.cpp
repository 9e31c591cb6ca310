// What the tuner may move, the fairness rules and the band's arithmetic.
#include <gtest/gtest.h>

#include "content/game.h"
#include "data/data_node.h"
#include "data/tuning.h"
#include "design/band.h"
#include "design/fairness.h"
#include "design/knobs.h"

namespace stilts {
namespace {

using Json = nlohmann::ordered_json;

Json Box(double y, double z, double h, double len) {
  return Json{{"position", {0, y, z}}, {"size", {10, h, len}}};
}

// Open track to 320 with a trench floor under two upper pieces, two bars, one pad.
Json Level() {
  return Json{{"name", "Test"},
              {"finishZ", 300},
              {"track", {Box(-1.9, 150, 1, 360), Box(-0.5, 60, 1, 160), Box(-0.5, 250, 1, 200)}},
              {"obstacles", {Box(7, 100, 7, 1.5), Box(7, 180, 7, 1.5)}},
              {"boosters", {Box(5, 210, 10, 20)}},
              {"finishSection", {{"pieces", {Box(-0.5, 40, 1, 80)}}}}};
}

LevelData Record(const Json& j) {
  return ParseLevelData(nlohmann::json::parse(j.dump()), "test.json");
}

const Knob* Find(const std::vector<Knob>& knobs, KnobKind kind, int index) {
  for (const Knob& k : knobs)
    if (k.kind == kind && k.index == index) return &k;
  return nullptr;
}

TEST(Knobs, DefaultsMoveBarsPadsAndGapsAndMoveNarrowsOrPinsThem) {
  Json j = Level();
  std::vector<Knob> knobs = LevelKnobs(j);
  const Knob* z = Find(knobs, KnobKind::BarZ, 0);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->lo, 97);
  EXPECT_EQ(z->hi, 103);
  ASSERT_TRUE(Find(knobs, KnobKind::BarHeight, 1));
  ASSERT_TRUE(Find(knobs, KnobKind::PadLength, 0));
  // The gap from 140 to 150 between the upper pieces; the trench floor bridges nothing.
  const Knob* gap = Find(knobs, KnobKind::GapWidth, 2);
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->base, 10);
  ASSERT_TRUE(Find(knobs, KnobKind::FinishZ, 0));
  EXPECT_EQ(knobs.size(), 7u);

  j["move"] = {{"z", 1}};
  j["obstacles"][1]["move"] = {{"z", 0}, {"y", 0}};
  j["track"][2]["move"] = {{"gap", 0}};
  Record(j);  // the loader takes "move"
  knobs = LevelKnobs(j);
  EXPECT_EQ(Find(knobs, KnobKind::BarZ, 0)->hi, 101);
  EXPECT_FALSE(Find(knobs, KnobKind::BarZ, 1));
  EXPECT_FALSE(Find(knobs, KnobKind::BarHeight, 1));
  EXPECT_FALSE(Find(knobs, KnobKind::GapWidth, 2));

  EXPECT_FALSE(Find(knobs, KnobKind::BotPace, 0));  // pinned unless the level gives room
  j["move"]["pace"] = 0.2;
  j["botPace"] = 1.4;
  knobs = LevelKnobs(j);
  const Knob* pace = Find(knobs, KnobKind::BotPace, 0);
  ASSERT_TRUE(pace);
  EXPECT_DOUBLE_EQ(pace->hi, 1.5);  // the loader's limit
  EXPECT_DOUBLE_EQ(pace->lo, 1.2);

  j["move"] = {{"z", -1}};
  EXPECT_THROW(Record(j), DataError);
  j["move"] = {{"width", 1}};
  EXPECT_THROW(Record(j), DataError);
}

TEST(Knobs, AppliedValuesKeepAPadsStartAndTheFarEndAfterAGap) {
  Json j = Level();
  std::vector<Knob> knobs = LevelKnobs(j);
  std::vector<double> v;
  for (const Knob& k : knobs) v.push_back(k.base);
  for (size_t i = 0; i < knobs.size(); ++i) {
    if (knobs[i].kind == KnobKind::PadLength) v[i] = 30;
    if (knobs[i].kind == KnobKind::GapWidth) v[i] = 8;
    if (knobs[i].kind == KnobKind::BarZ && knobs[i].index == 1) v[i] = 182.5;
  }
  Json out = ApplyKnobs(j, knobs, v);
  EXPECT_EQ(out["boosters"][0]["size"][2], 30.0);
  EXPECT_EQ(out["boosters"][0]["position"][2], 215.0);  // starts at 200 still
  EXPECT_EQ(out["track"][2]["position"][2], 249.0);     // from 148 to 350
  EXPECT_EQ(out["track"][2]["size"][2], 202.0);
  EXPECT_EQ(out["obstacles"][1]["position"][2], 182.5);
  EXPECT_EQ(j["boosters"][0]["size"][2], 20);  // the input is left alone
}

TEST(Knobs, TheFinishMovesWithTheTrackPastItAndStopsShortOfTheLevelsLastFeature) {
  Json j = Level();
  j["coins"] = {{0, 1.2, 150},
                {{"row", {{"from", {0, 1.2, 305}}, {"count", 3}, {"step", {0, 0, 4}}}}}};
  const std::vector<Knob> byDefault = LevelKnobs(j);  // kept: f points into it
  const Knob* f = Find(byDefault, KnobKind::FinishZ, 0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->lo, 270);  // 30 m by default
  EXPECT_EQ(f->hi, 330);
  // Given more room, it stops 20 m after the pad that ends at 220.
  j["move"] = {{"finish", 80}};
  Record(j);
  std::vector<Knob> knobs = LevelKnobs(j);
  f = Find(knobs, KnobKind::FinishZ, 0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->lo, 240);

  std::vector<double> v;
  for (const Knob& k : knobs) v.push_back(k.kind == KnobKind::FinishZ ? 260 : k.base);
  Json out = ApplyKnobs(j, knobs, v);
  EXPECT_EQ(out["finishZ"], 260.0);
  // The pieces under the line keep their starts and end 40 m sooner.
  EXPECT_EQ(out["track"][0]["size"][2], 320.0);
  EXPECT_EQ(out["track"][0]["position"][2], 130.0);
  EXPECT_EQ(out["track"][2]["size"][2], 160.0);
  EXPECT_EQ(out["track"][2]["position"][2], 230.0);
  EXPECT_EQ(out["track"][1], j["track"][1]);
  EXPECT_EQ(out["coins"][0], j["coins"][0]);
  EXPECT_EQ(out["coins"][1]["row"]["from"][2], 265.0);  // the row past the line goes with it
  EXPECT_EQ(out["obstacles"], j["obstacles"]);
  Tuning t = LoadTuning(DefaultAssetDir());
  EXPECT_TRUE(FairnessProblems(Record(out), t).empty());

  j["move"] = {{"finish", 0}};
  EXPECT_FALSE(Find(LevelKnobs(j), KnobKind::FinishZ, 0));
  // A line on a ramp stays where it is.
  j = Level();
  j["ramps"] = Json::array({Box(0, 300, 1, 30)});  // one braced element is a copy with clang
  j["ramps"][0]["rotation"] = {-3, 0, 0};
  EXPECT_FALSE(Find(LevelKnobs(j), KnobKind::FinishZ, 0));
}

TEST(Knobs, SnapKeepsValuesOnTheGridAndInRange) {
  Knob k{KnobKind::BarHeight, 0, 7, 6.4, 7.6};
  EXPECT_DOUBLE_EQ(Snap(k, 7.1234), 7.1);
  EXPECT_DOUBLE_EQ(Snap(k, 9), 7.6);
  EXPECT_DOUBLE_EQ(Snap(k, 6.41), 6.4);
  Knob odd{KnobKind::BarZ, 0, 0, 0.02, 0.98};
  EXPECT_GE(Snap(odd, 0), 0.02);
  EXPECT_LE(Snap(odd, 1), 0.98);
}

TEST(Fairness, EveryShippedLevelIsFair) {
  const std::string dir = DefaultAssetDir();
  Tuning t = LoadTuning(dir);
  for (const std::string& f : t.levels) {
    std::vector<std::string> problems = FairnessProblems(LoadLevelData(dir + "/" + f), t);
    EXPECT_TRUE(problems.empty()) << f << ": " << problems.front();
  }
}

TEST(Fairness, EachRuleCatchesItsBreach) {
  Tuning t = LoadTuning(DefaultAssetDir());
  EXPECT_TRUE(FairnessProblems(Record(Level()), t).empty());
  struct Case {
    const char* rule;
    std::function<void(Json&)> breakIt;
    const char* says;
  } cases[] = {
      {"bar too low", [](Json& j) { j["obstacles"][0]["position"][1] = 5.5; }, "above the floor"},
      // 7.35 m over the floor: a grown racer (7.6 m) only brushes it.
      {"bar over a grown racer", [](Json& j) { j["obstacles"][1]["position"][1] = 10.85; },
       "blocks nobody"},
      // Over the trench's edge: 7.3 m over the upper track but 8.7 m over the trench floor.
      {"bar over a trench", [](Json& j) { j["obstacles"][1] = Box(10.8, 140, 7, 1.5); },
       "blocks nobody"},
      {"bars too close", [](Json& j) { j["obstacles"][1]["position"][2] = 106; }, "reaction"},
      {"bar at the start", [](Json& j) { j["obstacles"][0]["position"][2] = 20; }, "start"},
      {"bar at the finish", [](Json& j) { j["obstacles"][1]["position"][2] = 290; }, "finish"},
      {"hole", [](Json& j) { j["track"].erase(0); }, "hole"},
      {"wall", [](Json& j) { j["track"].push_back(Box(1.5, 260, 4, 20)); }, "climb"},
  };
  for (const Case& c : cases) {
    Json j = Level();
    c.breakIt(j);
    std::vector<std::string> p = FairnessProblems(Record(j), t);
    ASSERT_FALSE(p.empty()) << c.rule;
    EXPECT_NE(p.front().find(c.says), std::string::npos) << c.rule << ": " << p.front();
  }
}

TEST(Fairness, RoomUnderABarRunsToTheHighestAndTheLowestFloorBeneathIt) {
  struct Case {
    const char* bar;
    Json piece;
    float least, most;
    bool floored;
  } cases[] = {
      {"over the upper track", Box(7, 100, 7, 1.5), 3.5f, 3.5f, true},
      // Its back half hangs over the trench, 1.4 m lower.
      {"over a trench's edge", Box(10.8, 140, 7, 1.5), 7.3f, 8.7f, true},
      {"past the track's end", Box(7, 400, 7, 1.5), 0, 0, false},
  };
  for (const Case& c : cases) {
    Json j = Level();
    j["obstacles"] = Json::array({c.piece});
    const LevelData level = Record(j);
    const BarRoom room = RoomUnder(level, level.obstacles.front());
    EXPECT_EQ(room.floored, c.floored) << c.bar;
    if (!c.floored) continue;
    EXPECT_NEAR(room.least, c.least, 1e-3f) << c.bar;
    EXPECT_NEAR(room.most, c.most, 1e-3f) << c.bar;
  }
}

TEST(Band, RangesParseAndFiguresSettleAwayFromTheEdges) {
  Range r;
  EXPECT_TRUE(ParseRange("0.35..0.45", r));
  EXPECT_EQ(r.lo, 0.35);
  EXPECT_EQ(r.hi, 0.45);
  EXPECT_TRUE(ParseRange("0.2..", r));
  EXPECT_EQ(r.lo, 0.2);
  EXPECT_GT(r.hi, 1);
  for (const char* bad : {"", "..", "0.5", "0.5..0.2", "a..b", "0.1..0.2x"})
    EXPECT_FALSE(ParseRange(bad, r)) << bad;

  Band b;
  LevelStats s;
  s.races = 200;
  s.wins = 80;
  s.botWins = {50, 40, 30};
  s.raceTimes.assign(200, 30.0);
  DeriveLevelFigures(s);
  EXPECT_TRUE(Inside(b, s));
  EXPECT_TRUE(Settled(b, s));
  EXPECT_EQ(Violation(b, s), 0);
  s.wins = 52;  // 26%: inside, but within an error of the edge
  DeriveLevelFigures(s);
  EXPECT_TRUE(Inside(b, s));
  EXPECT_FALSE(Settled(b, s));
  s.stuckRaces = 1;
  EXPECT_FALSE(Inside(b, s));
  EXPECT_GT(Violation(b, s), 0);
}

}  // namespace
}  // namespace stilts
