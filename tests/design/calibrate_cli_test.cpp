// The loop from device logs to a profile, small: devices played by the real headless game from a
// known profile, their logs summarised, the profile fitted back and raced again.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "headless/human_player.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

TEST(CalibrateCli, DeviceLogsFitAProfileThatTheGameRaces) {
  TempDir dir("stilts-calibrate");
  const std::string truth = (dir.path / "truth.json").string();
  std::ofstream(truth) << R"({"reaction": {"mean": 0.3, "spread": 0.05},
      "timingNoise": {"mean": 0.2, "spread": 0.05}, "lookAhead": {"mean": 20, "spread": 4}})";
  // Eight devices, one person each, four at a time.
  std::string play;
  for (int d = 0; d < 8; ++d)
    play += std::string(d % 4 == 0 && d ? "wait; " : "") + STILTS_BINARY +
            " --headless --races 5 --seed " + std::to_string(100 + d) + " --player human:" + truth +
            " --data-dir " + (dir.path / "fleet" / std::to_string(d)).string() + " >/dev/null & ";
  ASSERT_EQ(std::system(("(" + play + "wait)").c_str()), 0);
  ProgramOutcome events = RunStilts("events --json " + (dir.path / "fleet").string());
  ASSERT_EQ(events.exitCode, 0) << events.err;
  EXPECT_EQ(nlohmann::json::parse(events.out)["devices"], 8);
  const std::string summary = (dir.path / "summary.json").string();
  std::ofstream(summary) << events.out;

  const std::string fit =
      "calibrate " + summary +
      " --people 3 --races-per-person 3 --max-evaluations 1 --hold-out 02-low-bars --seed 3";
  ProgramOutcome text = RunStilts(fit + " --threads 3 --out " + (dir.path / "p.json").string());
  ASSERT_EQ(text.exitCode, 0) << text.err;
  for (const char* part : {"reaction time (s)", "timing noise (s)", "look-ahead (m)",
                           "spread scale", "01-first-steps", "held out", "95%"})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  // The same fit on one thread, and the profile it wrote is one the game reads.
  ProgramOutcome json = RunStilts(fit + " --threads 1 --json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  std::stringstream written;
  written << std::ifstream(dir.path / "p.json").rdbuf();
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(written.str()));
  HumanProfile p = LoadHumanProfile((dir.path / "p.json").string());
  EXPECT_GT(p.reaction.mean, 0.1);
  auto levels = nlohmann::json::parse(json.out)["fit"]["levels"];
  ASSERT_FALSE(levels.empty());
  for (const auto& l : levels) {
    const auto& band = l["predicted"];
    EXPECT_LE(band[1].get<double>(), band[0].get<double>());
    EXPECT_GE(band[2].get<double>(), band[0].get<double>());
  }
  ProgramOutcome sim =
      RunStilts("sim --races 2 --level 0 --player human:" + (dir.path / "p.json").string());
  EXPECT_EQ(sim.exitCode, 0) << sim.err;

  for (const std::string& bad :
       {std::string("calibrate"), "calibrate " + summary + " --hold-out no-such-level",
        "calibrate " + summary + " --people 0"})
    EXPECT_EQ(RunStilts(bad).exitCode, 2) << bad;
  EXPECT_EQ(RunStilts("calibrate " + truth).exitCode, 1) << "a profile is no summary";
}

}  // namespace
}  // namespace stilts
