// Profiles of players: who a seed stands for, the file calibrate writes, and the command lines
// that take `human:PROFILE`.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/data_node.h"
#include "headless/human_player.h"
#include "headless/players.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

TEST(HumanProfile, ASeedIsOnePersonDrawnAroundTheMeans) {
  HumanProfile p;
  p.reaction = {0.3, 0.05};
  p.timingNoise = {0.2, 0.05};
  p.lookAhead = {20, 5};
  double sum = 0;
  const int n = 4000;
  for (int s = 0; s < n; ++s) {
    HumanModel m = p.Person(static_cast<uint64_t>(s));
    EXPECT_EQ(m.reactionMean, p.Person(static_cast<uint64_t>(s)).reactionMean);
    EXPECT_GE(m.releaseNoise, 0);
    EXPECT_LE(m.reactionMin, m.reactionMean);
    sum += m.horizon;
  }
  EXPECT_NEAR(sum / n, 20, 0.3);
  // No spread: everyone is the mean; far outside what a person can be: brought to the edge.
  HumanProfile none = p;
  none.reaction.spread = none.timingNoise.spread = none.lookAhead.spread = 0;
  EXPECT_EQ(none.Person(7).horizon, 20);
  EXPECT_EQ(p.Person(-9, 0, 40).reactionMean, 0.1);
  EXPECT_EQ(p.Person(0, 0, 40).horizon, 80);
}

TEST(HumanProfile, AProfileFileLoadsAndABadOneNamesItsValue) {
  TempDir dir("stilts-profile");
  auto write = [&](const std::string& text) {
    const std::string path = (dir.path / "p.json").string();
    std::ofstream(path) << text;
    return path;
  };
  const std::string good =
      R"({"reaction": {"mean": 0.31, "spread": 0.05}, "timingNoise": {"mean": 0.2, "spread": 0.04},
          "lookAhead": {"mean": 19.5, "spread": 6}, "fit": {"anything": "calibrate wrote"}})";
  HumanProfile p = LoadHumanProfile(write(good));
  EXPECT_EQ(p.reaction.mean, 0.31);
  EXPECT_EQ(p.lookAhead.spread, 6);
  for (const auto& [bad, path] : std::vector<std::pair<std::string, std::string>>{
           {R"({"reaction": {"mean": 0.31, "spread": 0.05}, "timingNoise": {"mean": 0.2,
               "spread": 0.04}})",
            "lookAhead"},
           {R"({"reaction": {"mean": 5, "spread": 0.05}, "timingNoise": {"mean": 0.2, "spread": 0},
               "lookAhead": {"mean": 20, "spread": 1}})",
            "reaction/mean"},
           {R"({"reaction": {"mean": 0.3, "spread": -1}, "timingNoise": {"mean": 0.2, "spread": 0},
               "lookAhead": {"mean": 20, "spread": 1}})",
            "reaction/spread"},
           {R"({"reacton": {}})", "reacton"},
       }) {
    SCOPED_TRACE(bad);
    try {
      LoadHumanProfile(write(bad));
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  PlayerChoice choice;
  std::string error;
  EXPECT_TRUE(ParsePlayerSpec("human:" + write(good), choice, error)) << error;
  ASSERT_TRUE(choice.profile);
  EXPECT_EQ(choice.profile->reaction.mean, 0.31);
  for (const char* spec : {"human:", "autopilot:x.json", "rhythms", "human:/nowhere.json"})
    EXPECT_FALSE(ParsePlayerSpec(spec, choice, error)) << spec;
}

// The simulator and the headless game race people drawn from the profile; a profile that does
// not load stops the command before any race.
TEST(HumanProfile, CommandsRacePeopleFromTheProfile) {
  TempDir dir("stilts-profile");
  const std::string profile = (dir.path / "slow.json").string();
  std::ofstream(profile) << R"({"reaction": {"mean": 0.45, "spread": 0.05},
      "timingNoise": {"mean": 0.5, "spread": 0.1}, "lookAhead": {"mean": 6, "spread": 1}})";
  auto sim = [&](const std::string& player, int threads) {
    ProgramOutcome r = RunStilts("sim --races 6 --level 1 --json --threads " +
                                 std::to_string(threads) + " --player " + player);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(r.out)["levels"][0];
  };
  nlohmann::json slow = sim("human:" + profile, 1), plain = sim("human", 2);
  EXPECT_EQ(slow["raceTimes"], sim("human:" + profile, 3)["raceTimes"]);
  EXPECT_NE(slow["raceTimes"], plain["raceTimes"]);
  // Shards of two populations are not one run.
  const std::string a = (dir.path / "a.json").string(), b = (dir.path / "b.json").string();
  ASSERT_EQ(
      RunStilts("sim --races 1 --level 0 --json --shard 0/2 --player human:" + profile + " > " + a)
          .exitCode,
      0);
  ASSERT_EQ(RunStilts("sim --races 1 --level 0 --json --shard 1/2 --player human > " + b).exitCode,
            0);
  ProgramOutcome mixed = RunStilts("sim merge " + a + " " + b);
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_NE(mixed.err.find("profile"), std::string::npos) << mixed.err;

  ProgramOutcome races = RunStilts("--headless --races 2 --seed 4 --player human:" + profile +
                                   " --data-dir " + (dir.path / "device").string());
  ASSERT_EQ(races.exitCode, 0) << races.err;
  EXPECT_EQ(races.OutLines().size(), 2u);
  std::ifstream log(dir.path / "device" / "events.jsonl");
  int progression = 0;
  for (std::string l; std::getline(log, l);)
    if (l.find("\"progression\"") != std::string::npos && l.find("\"level\"") != std::string::npos)
      ++progression;
  EXPECT_EQ(progression, 4) << "two starts and two ends, each naming its level file";

  for (const char* args :
       {"sim --races 1 --player human:/nowhere.json",
        "--headless --races 1 --player human:", "--headless --races 1 --autoplay --player human"}) {
    ProgramOutcome r = RunStilts(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.err.find("--player"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace stilts
