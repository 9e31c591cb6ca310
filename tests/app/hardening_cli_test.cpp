// Bad data, bad options, a damaged store and a second game on one data directory, each through
// the real binary: one clear line on stderr and a non-zero exit, never an abort or silent loss.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/limits.h"
#include "platform/settings_store.h"

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = stilts::ProgramOutcome;

// Sets up one damaged or extreme situation at a time, runs the binary on it and compares exit code
// and stderr, often the full text. Asset tests change a private copy and pass it through
// STILTS_ASSETS, while store tests open the settings store in this process before or during the
// run. An open store locks its data directory, so a test must let go of it before a game is
// expected to start there. Several tests call for exactly one newline on stderr, which catches a
// second message as well as a missing one.
class HardeningCli : public ::testing::Test {
 protected:
  stilts::TempDir scratch{"stilts-hard"};
  fs::path dir = scratch.path;

  Outcome Stilts(const std::string& args, const std::string& env = {}) {
    return stilts::RunStilts(args, env);
  }

  // A copy of the shipped assets, changed by `edit`.
  fs::path Assets(const std::function<void(const fs::path&)>& edit) {
    fs::path a = dir / "assets";
    // The last copy is deleted first, so edits don't pile up from case to case. Each call returns
    // the same path, and what an earlier call left there is gone.
    fs::remove_all(a);
    fs::copy(STILTS_ASSET_DIR, a, fs::copy_options::recursive);
    edit(a);
    return a;
  }
  static void EditJson(const fs::path& file, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json j;
    // Both streams here are temporaries, so the file is closed after reading before it is opened
    // again and truncated.
    std::ifstream(file) >> j;
    edit(j);
    std::ofstream(file, std::ios::trunc) << j.dump(1);
  }
  // Only names the path. A test that puts a file there itself has to create the directory first.
  std::string DataDir() const { return (dir / "data").string(); }
};

// Takes the first entry of the level list in tuning.json, a path relative to the assets. The tests
// thus edit the level that is raced first, even if the list is reordered.
std::string FirstLevel(const fs::path& assets) {
  nlohmann::json t;
  std::ifstream(assets / "tuning.json") >> t;
  return t["levels"][0].get<std::string>();
}

TEST_F(HardeningCli, BrokenDataFilesStopTheRaceWithFileAndPath) {
  struct Case {
    const char* name;
    // The edit is a std::function because some cases capture the fixture to reach dir, which a
    // plain function pointer could not do.
    std::function<void(const fs::path&)> edit;
    std::string expected;  // after the file name
  } cases[] = {
      {"number beyond range",
       [](const fs::path& a) {
         // Spliced in as text because a double cannot hold 1e999, so it could not be written
         // through the JSON object. The cut runs from the key to the next comma or brace:
         // "finishZ": 180, would become "finishZ": 1e999, with the comma kept.
         fs::path level = a / FirstLevel(a);
         std::ifstream in(level);
         std::string text((std::istreambuf_iterator<char>(in)), {});
         auto at = text.find("\"finishZ\"");
         auto end = text.find_first_of(",}", at);
         text.replace(at, end - at, "\"finishZ\": 1e999");
         std::ofstream(level, std::ios::trunc) << text;
       },
       ": not valid JSON at /finishZ (number overflow"},
      {"finish at the start",
       [](const fs::path& a) { EditJson(a / FirstLevel(a), [](auto& j) { j["finishZ"] = 10; }); },
       ": /finishZ: expected a number from 100 to 3000"},
      {"track of 1e9",
       [](const fs::path& a) {
         // 1e9 is an ordinary double that parses without trouble, so it's the range check that has
         // to stop it.
         EditJson(a / FirstLevel(a), [](auto& j) { j["track"][0]["size"][2] = 1e9; });
       },
       ": /track/0/size/2: expected a number from 0 to 10000"},
      {"start mark far away",
       [](const fs::path& a) {
         EditJson(a / "tuning.json", [](auto& j) { j["startMarks"][0][2] = 1e30; });
       },
       ": /startMarks/0/2: expected a number from -20 to 20"},
      {"misspelt tuning key",
       [](const fs::path& a) {
         // Assigning to a missing key adds it, so the object keeps its correct members and gains
         // one unknown name.
         EditJson(a / "tuning.json", [](auto& j) { j["player"]["maxSise"] = 3; });
       },
       ": /player/maxSise: unknown member"},
      {"level is a directory",
       [](const fs::path& a) {
         // The file must be removed before a directory can take its name.
         fs::path level = a / FirstLevel(a);
         fs::remove(level);
         fs::create_directory(level);
       },
       ": cannot read the data file: is a directory"},
      {"level links out of the assets",
       [this](const fs::path& a) {
         // The moved file keeps its valid content and the link resolves to it, so the refusal must
         // be about where the link leads and not about what it holds.
         fs::path level = a / FirstLevel(a);
         fs::rename(level, dir / "outside.json");
         fs::create_symlink(dir / "outside.json", level);
       },
       ": /levels/0: leads out of assets/ through a link"},
      {"skin links out of the assets",
       [this](const fs::path& a) {
         fs::path skin = a / "Skins" / "01-ocean.json";
         fs::rename(skin, dir / "ocean.json");
         fs::create_symlink(dir / "ocean.json", skin);
       },
       "Skins/01-ocean.json: leads out of assets/ through a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path a = Assets(c.edit);
    Outcome r = Stilts("--headless --autoplay --races 1 --data-dir " + DataDir(),
                       "STILTS_ASSETS=" + a.string());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Empty stdout shows that the program stopped before it reported any race.
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("stilts: broken data file: " + a.string() + "/"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

TEST_F(HardeningCli, BadOptionsAreRefusedQuotedAndEscaped) {
  // The count was cut to int (a crash at 2^30, "races":0 at 2^31) or allocated whole (bad_alloc).
  for (const char* n : {"1073741824", "2147483648", "1000000000", "99999999999999999999"}) {
    SCOPED_TRACE(n);
    Outcome r = Stilts(std::string("sim --races ") + n);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err, "stilts: bad value for --races: '" + std::string(n) +
                         "' (a whole number from 1 to 1000000)\n");
  }
  // The single quotes are for the shell, which would otherwise treat the bracket as a pattern.
  // Both options are bad, and the message must name the first alone.
  Outcome r = Stilts("'--x\x1b[2J' --seed '" + std::string(1000, '9') + "'");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "stilts: unknown option '--x\\x1b[2J' (see --help)\n");
  // Of the 1000 digits the message may repeat 60, followed by three dots.
  r = Stilts("--seed '" + std::string(1000, '9') + "'");
  EXPECT_EQ(r.err,
            "stilts: bad value for --seed: '" + std::string(60, '9') + "...' (a whole number)\n");
}

TEST_F(HardeningCli, StoredPlayerNamesReachTheRaceLineValidAndCutToTheNameField) {
  struct Case {
    // In the first case each of the two invalid bytes becomes U+FFFD, three bytes in UTF-8. In the
    // second, 15 letters and a two-byte character make 17 bytes, one over the field, so that
    // character goes as a whole and 15 letters remain. The first literals are split because the
    // 'a' after \xfe would be read as another hex digit.
    std::string stored, shown;
  } cases[] = {
      {"Pl\xff\xfe"
       "ayer",
       "Pl\xEF\xBF\xBD\xEF\xBF\xBD"
       "ayer"},
      // An edited store: cut to the field's 16 bytes, not inside the last character.
      {std::string(15, 'n') + "\xC3\xA9" + std::string(4 << 20, 'x'), std::string(15, 'n')},
  };
  for (const Case& c : cases) {
    fs::remove_all(DataDir());
    // The store is a temporary that closes at the end of this statement. Kept in a variable, it
    // would still hold the directory and the game would refuse to start.
    stilts::OpenSettingsStore(DataDir(), nullptr)->SetString("PlayerName", c.stored);
    Outcome r = Stilts("--headless --autoplay --races 1 --data-dir " + DataDir());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(r.out.size(), 2000u);
    // parse also rejects invalid UTF-8, so this checks that the stored bytes were repaired before
    // printing.
    nlohmann::json line = nlohmann::json::parse(r.out);
    EXPECT_EQ(line["finishOrder"].size(), 4u);
    bool named = false;
    for (const auto& n : line["finishOrder"]) named |= n == c.shown;
    EXPECT_TRUE(named) << r.out;
  }
}

TEST_F(HardeningCli, CorruptStoreIsReportedWithBothPathsWithoutVerbose) {
  fs::create_directories(DataDir());
  std::ofstream(DataDir() + "/progress.db") << "garbage, not a database";
  Outcome r = Stilts("--headless --frames 5 --data-dir " + DataDir());
  // A damaged store is not fatal: the game reports it, starts with fresh progress and exits
  // normally.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string moved;
  // The end of the new name isn't known in advance, so the file is found by its prefix, and the
  // message must then give that exact path.
  for (const auto& e : fs::directory_iterator(DataDir()))
    if (e.path().filename().string().starts_with("progress.db.corrupt-")) moved = e.path();
  ASSERT_FALSE(moved.empty());
  EXPECT_NE(r.err.find("stilts: saved progress at " + DataDir() + "/progress.db was unreadable"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("moved it to " + moved + " and started fresh"), std::string::npos) << r.err;
}

TEST_F(HardeningCli, SecondGameOnOneDataDirectoryIsRefused) {
  // This process plays the part of the first game, and the lock lasts as long as held does.
  auto held = stilts::OpenSettingsStore(DataDir(), nullptr);  // the first game
  held->SetInt("coinCount", 497);
  // Whatever beside the database is removed (a lock file once was), the directory stays locked.
  for (const auto& e : fs::directory_iterator(DataDir()))
    if (!e.path().filename().string().starts_with("progress.db")) fs::remove(e.path());
  // The file need not exist: fs::remove then returns false and doesn't throw.
  fs::remove(DataDir() + "/progress.lock");
  Outcome r = Stilts("--headless --autoplay --races 1 --data-dir " + DataDir());
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.err, "stilts: the data directory " + DataDir() +
                       " is in use by another stilts process; close it, or pass another "
                       "--data-dir\n");
  // Read through the store that stayed open, to show that the refused launch left the saved value
  // alone.
  EXPECT_EQ(held->GetInt("coinCount", 0), 497);
  // Lets go of the directory. The same command now succeeds, so the refusal came from the open
  // store and nothing else.
  held.reset();
  EXPECT_EQ(Stilts("--headless --autoplay --races 1 --data-dir " + DataDir()).exitCode, 0);
}

TEST_F(HardeningCli, DataDirectoriesUpToTheLimitWorkLongerOnesAreRefusedWithIt) {
  // The limit counts the full path, so links in the temporary path are resolved first; otherwise
  // the lengths built here could be off.
  const std::string base = fs::canonical(dir).string();
  auto ofLength = [&](size_t n) {
    std::string d = base;
    while (d.size() < n) {
      // Names stay at 60 bytes or fewer because file systems limit a single name, commonly to 255,
      // and the 1 is for the slash. From a base of 20 bytes to 100: a slash and 60 give 81, then a
      // slash and 18 give 100.
      const size_t part = std::min<size_t>(60, n - d.size() - 1);
      d += '/';
      d.append(part, 'd');
    }
    return d;
  };
  const std::string longest = ofLength(stilts::kMaxDataDirPath);
  // Ties the constant to the number written out in the message below, so changing the limit fails
  // here first.
  ASSERT_EQ(longest.size(), 492u);
  Outcome ok = Stilts("--headless --autoplay --races 1 --data-dir " + longest);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_TRUE(fs::exists(longest + "/progress.db"));

  const std::string over = ofLength(stilts::kMaxDataDirPath + 1);
  Outcome r = Stilts("--headless --autoplay --races 1 --data-dir " + over);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "stilts: the data directory " + over +
                       " is too long for saved progress: 493 bytes as a full path, at most 492\n");
  EXPECT_FALSE(fs::exists(over)) << "nothing is created for a refused directory";
}

TEST_F(HardeningCli, LevelsAtTheFinishLimitsFinishHeadlessAndInTheSimulator) {
  for (float finishZ : {stilts::limits::kFinishZMin, stilts::limits::kFinishZMax}) {
    SCOPED_TRACE(finishZ);
    fs::path assets = Assets([&](const fs::path& a) {
      EditJson(a / FirstLevel(a), [&](nlohmann::json& level) {
        // The track has to fit the new finish. With position as the centre of the box, it runs
        // from -30 to finishZ + 15: for 100 the centre is 42.5 and the length 145, so it ends at
        // 115. The top lies at height 0.
        level["finishZ"] = finishZ;
        level["track"] = {
            {{"position", {0, -0.5, (finishZ - 15) / 2}}, {"size", {10, 1, finishZ + 45}}}};
      });
    });
    const std::string env = "STILTS_ASSETS=" + assets.string();
    Outcome race = Stilts("--headless --autoplay --races 1 --data-dir " + DataDir(), env);
    ASSERT_EQ(race.exitCode, 0) << race.err;
    // Winning or losing are both fine; what matters is that the race comes to an end.
    EXPECT_NE(nlohmann::json::parse(race.out)["result"], "stuck") << race.out;
    Outcome sim = Stilts("sim --races 1 --level 0 --threads 1 --json", env);
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    EXPECT_EQ(nlohmann::json::parse(sim.out)["levels"][0]["stuckRaces"], 0) << sim.out;
    // Clears saved progress, so the second limit is also raced on the first level, the one that
    // was edited.
    fs::remove_all(DataDir());
  }
}

TEST_F(HardeningCli, EveryCommandWhoseOutputIsLostFailsWithOneLine) {
  const std::string data = " --data-dir " + DataDir();
  // Leaves a log for the events commands below. Without one they would exit with 1 for that
  // reason, and the lost output would go untested.
  ASSERT_EQ(Stilts("--headless --autoplay --races 1" + data + " > /dev/null").exitCode, 0);
  // Writes the two shard files that sim merge reads, with working output, so that merge can fail
  // later only when it prints.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(Stilts("sim --races 1 --level 0 --threads 1 --json --shard " + std::to_string(i) +
                     "/2 > " + (dir / ("s" + std::to_string(i))).string())
                  .exitCode,
              0);
  const std::string shards = " " + (dir / "s0").string() + " " + (dir / "s1").string();
  const std::string commands[] = {
      "--headless --autoplay --races 2" + data,
      "sim --races 1 --level 0 --threads 1 --json",
      "sim --races 1 --level 0 --threads 1",
      "sim merge --json" + shards,
      "events" + data,
      "events --json" + data,
      "--help",
  };
  for (const std::string& c : commands) {
    // On Linux every write to /dev/full fails as if the disk were full. Small output may sit in a
    // buffer until the final flush, so a program that ignores that flush would wrongly exit with
    // 0.
    Outcome r = Stilts(c + " > /dev/full");
    EXPECT_EQ(r.exitCode, 1) << c;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c << ": " << r.err;
  }
}

TEST_F(HardeningCli, BadFingerScriptsGetOneShortEscapedLine) {
  fs::create_directory(dir / "script-dir");
  std::ofstream(dir / "long.txt") << "1 down\n" << std::string(3 << 20, '7') << "x up\n";
  std::ofstream(dir / "control.txt") << "0.5 down\n1 \x1b]0;owned\x07 up\n";
  struct Case {
    fs::path file;
    std::string expected;
  } cases[] = {
      {dir / "script-dir", ": cannot read the input script: is a directory"},
      {dir / "long.txt",
       ":2: expected '<seconds> down' or '<seconds> up', got '" + std::string(60, '7') + "...'"},
      {dir / "control.txt", ":2: expected 'down' or 'up' after the time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome r = Stilts("--headless --races 1 --input " + c.file.string());
    // Cut to 300 characters so that a failure doesn't print the three-megabyte line into the test
    // log.
    EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 300);
    EXPECT_EQ(r.err, "stilts: " + c.file.string() + c.expected + "\n");
  }
  // Here the stray word is quoted back, with the escape byte spelled out as the four characters
  // \x1b.
  std::ofstream(dir / "extra.txt") << "0.5 down \x1b[2J\n";
  Outcome r = Stilts("--headless --races 1 --input " + (dir / "extra.txt").string());
  EXPECT_EQ(r.err,
            "stilts: " + (dir / "extra.txt").string() + ":1: unexpected '\\x1b[2J' after 'down'\n");
}

TEST_F(HardeningCli, PlaceAgreesWithFinishOrder) {
  // The place was the count of racers in at the end of the frame the player crossed in, so a
  // bot crossing in a later physics step of that frame moved the player down: race 31 of seed 5
  // came out "won" in second place.
  Outcome r = Stilts("--headless --autoplay --races 31 --seed 5 --data-dir " + DataDir());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  std::istringstream lines(out);
  int races = 0;
  for (std::string l; std::getline(lines, l); ++races) {
    nlohmann::json j = nlohmann::json::parse(l);
    const auto& order = j["finishOrder"];
    auto at = std::find(order.begin(), order.end(), "Player");
    ASSERT_NE(at, order.end()) << l;
    // Places count from one: a player at index 0 of the finish order must have place 1.
    EXPECT_EQ(j["place"], at - order.begin() + 1) << l;
    // Comparing the two conditions checks both directions: a win outside first place fails, and so
    // does a first place that isn't a win.
    EXPECT_EQ(j["result"] == "won", j["place"] == 1) << l;
  }
  // Without this count, a run that printed nothing would skip the loop and pass.
  EXPECT_EQ(races, 31);
}

}  // namespace
