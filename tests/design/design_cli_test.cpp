// `stilts tune`, `stilts generate` and `stilts levels` from the shell: mistakes are one line and
// exit 2 before any race, every output is checked first and written whole, and a run writes its
// file only when the result is accepted, in the file's own key order.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "tests/support/program_run.h"

namespace stilts {
namespace {

// Runs the real program with a command line and judges it by its exit code, its two output streams
// and the files it leaves. Exit code 2 stands for a mistaken command line, and 1 for a sound
// command whose input or result was refused. Tests that write work on copies in a scratch folder,
// since tune without --out changes the level it is given. The DesignOutput tests add kQuick, whose
// wide bands accept the shipped level as it is, so files can be compared byte for byte.
TEST(DesignCli, MistakesAreOneLineErrorsWithTheUsage) {
  for (const char* args :
       {"tune", "tune --tuning a.json", "tune a.json --win 0.6..0.2",
        "tune a.json --also robot:0.2..", "tune a.json --search grid", "tune a.json --threads 0",
        "generate --seed 1", "generate --seed 1 --out d --shard 3/2",
        "generate --seed 1 --out d --shard 0/2000000000", "--watch", "levels --all"}) {
    ProgramOutcome r = RunStilts(args);
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("stilts"), std::string::npos) << args;
  }
}

TEST(DesignCli, ATuneThatIsNotAcceptedLeavesTheFileAlone) {
  TempDir dir;
  std::string file = (dir.path / "level.json").string();
  std::filesystem::copy_file(
      std::string(STILTS_SOURCE_DIR) + "/tests/design/too-hard-trenches.json", file);
  // The lambda closes its stream and keeps the bytes, so the file is not held open while the
  // program runs.
  std::string before = [&] {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // The start's races and their confirmation, no more: the search stops before the band.
  ProgramOutcome r =
      RunStilts("tune " + file + " --budget 16 --races 8..8 --confirm 8 --threads 2 --json");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["accepted"], false);
  // The report still carries the starting level's figures, all 8 races of them, although nothing
  // was accepted.
  EXPECT_EQ(report["before"]["levels"][0]["targets"][0]["races"], 8);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST(DesignCli, LevelsListsEveryShippedLevelsBarsAndRefusesABrokenFile) {
  ProgramOutcome r = RunStilts("levels");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int rows = 0;
  // Each match is a listed bar; the step past its first character keeps the search from finding
  // the same one again.
  for (size_t at = 0; (at = r.out.find("m over the floor\n", at)) != std::string::npos; ++at)
    ++rows;
  // The number is tied to the shipped level files and has to change when one of them gains or
  // loses a bar.
  EXPECT_EQ(rows, 24) << r.out;
  EXPECT_NE(r.out.find("every bar: "), std::string::npos) << r.out;

  ProgramOutcome one = RunStilts("levels " + std::string(STILTS_SOURCE_DIR) +
                                 "/tests/design/too-hard-trenches.json");
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("  1  "), std::string::npos) << one.out;

  TempDir dir;
  const std::string broken = (dir.path / "broken.json").string();
  std::ofstream(broken) << "{ \"name\": ";
  ProgramOutcome bad = RunStilts("levels " + broken);
  // The command line is right and the file is bad, so the code is 1 and not 2.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("broken.json"), std::string::npos) << bad.err;
}

namespace fs = std::filesystem;

// The bytes are read unchanged, so spacing and key order count in comparisons. A file that cannot
// be opened reads as an empty string, not as an error.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A band every level is inside, and few races: a run that is accepted in a second or two.
constexpr const char* kQuick =
    " --win 0..1 --bot-max 1 --seconds 1..300 --races 8..8 --confirm 8 --threads 4";

class DesignOutput : public ::testing::Test {
 protected:
  // The order of these members matters: each is initialised from the one above it.
  TempDir scratch{"stilts-design"};
  fs::path dir = scratch.path;
  fs::path level = dir / "first-steps.json";
  void SetUp() override {
    fs::copy_file(std::string(STILTS_ASSET_DIR) + "/levels/01-first-steps.json", level);
  }
};

TEST(DesignCli, EveryCountAndBandIsCheckedBeforeAnyRace) {
  struct Case {
    const char* args;
    const char* names;  // the option the one line names
  } cases[] = {
      {"--confirm 20000000", "--confirm"},
      {"--races 1..20000000", "--races"},
      {"--races 1.5..8", "--races"},
      {"--bot-max nan", "--bot-max"},
      {"--bot-max -1", "--bot-max"},
      {"--bot-max 2", "--bot-max"},
      {"--seconds 0..0", "--seconds"},
      {"--seconds 10..inf", "--seconds"},
      {"--seconds 10..5000", "--seconds"},
      {"--win -1..2", "--win"},
      {"--win 0.5..0.5", "--win"},
      {"--win nan..0.5", "--win"},
      {"--also human:5..6", "--also"},
      {"--budget 0", "--budget"},
      // A budget below the start's races and their confirmation cannot be honoured.
      {"--budget 1", "--budget 1"},
      {"--budget 455", "--budget 455"},
  };
  const std::string level = std::string(STILTS_ASSET_DIR) + "/levels/01-first-steps.json";
  for (const Case& c : cases)
    for (const std::string& tool :
         {"tune " + level, std::string("generate --seed 1 --out /nonexistent/x")}) {
      // The output folder given to generate does not exist either, so this also shows that a bad
      // option is reported ahead of a bad output.
      ProgramOutcome r = RunStilts(tool + " " + c.args);
      EXPECT_EQ(r.exitCode, 2) << tool << " " << c.args << "\n" << r.err;
      // Only the first line is searched, because usage text further down could name the option
      // whatever the mistake was.
      std::string first = r.err.substr(0, r.err.find('\n'));
      EXPECT_NE(first.find(c.names), std::string::npos) << c.args << ": " << first;
      EXPECT_TRUE(r.out.empty()) << c.args << " raced:\n" << r.out;
    }
  // Open ends take the option's own limits.
  ProgramOutcome open =
      RunStilts("tune " + level + " --win 0.2.. --seconds ..300 --also human:..1" +
                " --races 8..8 --confirm 8 --threads 4 --budget 32 --json");
  // A search that accepts nothing exits with 1, which is fine here: the point is that the open
  // bands were understood.
  EXPECT_NE(open.exitCode, 2) << open.err;
  EXPECT_EQ(nlohmann::json::parse(open.out)["targets"][0]["win"], "0.2..1");
}

TEST_F(DesignOutput, AnUnwritableOutputIsRefusedBeforeTheSearchWithItsReason) {
  // A read-only disk refuses even root; mounting one needs root, as CI runs.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only folder needs root";
  fs::path ro = dir / "ro";
  fs::create_directories(ro);
  // The disk itself is read-only because root passes ordinary permission checks. Without the mount
  // the cases below would mean nothing, hence the assert.
  ASSERT_EQ(mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0) << strerror(errno);
  // The destructor unmounts even when a test step returns early, and it runs before the fixture is
  // torn down. A folder with a disk mounted on it cannot be removed.
  struct Unmount {
    fs::path p;
    ~Unmount() { umount(p.c_str()); }
  } unmount{ro};
  struct Case {
    std::string args, says;
  } cases[] = {
      {"tune " + level.string() + " --out " + (ro / "out.json").string(), "Read-only file system"},
      {"tune " + level.string() + " --out " + (dir / "missing/out.json").string(), "no folder"},
      {"generate --seed 1 --out " + (ro / "levels").string(), "Read-only file system"},
      // A file where the folder should be.
      {"generate --seed 1 --out " + level.string(), "is a file"},
      {"tune --tuning --out " + (dir / "drive.json").string(), "names a folder"},
  };
  for (const Case& c : cases) {
    ProgramOutcome r = RunStilts(c.args + kQuick);
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    // The word belongs to the search's output, so its absence shows that the refusal came first.
    EXPECT_EQ(r.out.find("candidates"), std::string::npos) << c.args << " raced first";
  }
}

TEST_F(DesignOutput, AnAcceptedTuneWritesWholeIntoAFolderOrThroughALinkAndKeepsTheFilesOrder) {
  const std::string original = Read(level);
  // Into a folder: the level under its own name, nothing left beside it.
  fs::path out = dir / "out";
  fs::create_directories(out);
  ProgramOutcome r = RunStilts("tune " + level.string() + " --out " + out.string() + kQuick);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read(out / "first-steps.json"), original) << "nothing moved: the file is the same";
  // Exactly one entry: a temporary file left by the write would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  // Through a link: the link stays, its file gets the level.
  fs::path target = dir / "real.json", link = dir / "link.json";
  // The target starts with other content, so finding the level there later proves that it was
  // written.
  std::ofstream(target) << "{}";
  fs::create_symlink(target, link);
  r = RunStilts("tune " + level.string() + " --out " + link.string() + kQuick);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Replacing the output path by a rename would turn the link into a plain file and leave its
  // target untouched.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(target), original);
  EXPECT_NE(r.out.find("wrote " + target.string() + " through the link " + link.string()),
            std::string::npos)
      << r.out;
  // In place: still the designer's own key order and spelling.
  r = RunStilts("tune " + level.string() + kQuick);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read(level), original);
  // The four entries are first-steps.json, out, real.json and link.json, so neither the write
  // through the link nor the one in place left anything behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

TEST_F(DesignOutput, GenerateRefusesToReplaceALevelFileUnlessForced) {
  fs::path out = dir / "made";
  ProgramOutcome first = RunStilts("generate --seed 5 --out " + out.string() + kQuick);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The file name holds the seed, so a second run with seed 5 meets the same file.
  fs::path made = out / "level-5-0.json";
  ASSERT_TRUE(fs::exists(made));
  // This text is not JSON, so the final check can tell a replaced file from one left alone.
  std::ofstream(made, std::ios::trunc) << "a designer's edit";
  ProgramOutcome again = RunStilts("generate --seed 5 --out " + out.string() + kQuick);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find(made.string() + " is already there; --force replaces it"),
            std::string::npos)
      << again.err;
  EXPECT_TRUE(again.out.empty()) << "refused before the first level";
  EXPECT_EQ(Read(made), "a designer's edit");
  ProgramOutcome forced = RunStilts("generate --seed 5 --force --out " + out.string() + kQuick);
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_TRUE(nlohmann::json::accept(Read(made)));
}

TEST_F(DesignOutput, RetuningTheDriveWithAnOutputFolderLeavesTheAssetsAlone) {
  fs::path assets = dir / "assets", out = dir / "retuned";
  fs::copy(STILTS_ASSET_DIR, assets, fs::copy_options::recursive);
  // Maps each path to its content, so a file that is added, removed or changed makes two snapshots
  // differ.
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(assets))
      if (e.is_regular_file()) files[e.path().string()] = Read(e.path());
    return files;
  };
  const auto before = snapshot();
  // STILTS_ASSETS points the program at the copied assets, so even a stray write would miss the
  // real ones.
  ProgramOutcome r = RunStilts("tune --tuning --budget 400 --out " + out.string() + kQuick,
                               "STILTS_ASSETS=" + assets.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(snapshot(), before) << "the inputs were touched";
  // Checked before the comparison because a missing file would read as empty.
  ASSERT_TRUE(fs::exists(out / "tuning.json")) << r.out << r.err;
  EXPECT_EQ(Read(out / "tuning.json"), Read(assets / "tuning.json")) << "nothing moved";
}

TEST_F(DesignOutput, AFinishPastTheTrackIsRefusedAndAnUnfairLevelNamesItsRule) {
  // Rewrites the level in place, with ordered_json keeping the keys in their order. Edits build on
  // each other: the second call starts from the file the first one left.
  auto edit = [&](const std::function<void(nlohmann::ordered_json&)>& change) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(Read(level));
    change(j);
    std::ofstream(level, std::ios::trunc) << j.dump(2);
  };
  // 2999 lies within the 100 to 3000 that /finishZ may hold, so it takes the comparison with the
  // track's end at 385 to refuse it.
  edit([](auto& j) { j["finishZ"] = 2999; });
  for (const std::string& args : {"--headless --autoplay --races 1 --level " + level.string(),
                                  "tune " + level.string() + kQuick}) {
    ProgramOutcome r = RunStilts(args);
    EXPECT_EQ(r.exitCode, 1) << args;
    EXPECT_NE(r.err.find(level.string() + ": /finishZ: the finish line at z 2999 does not stand "
                                          "on the track (it runs from z -20 to 385)"),
              std::string::npos)
        << r.err;
  }
  edit([](auto& j) {
    // 380 puts the finish back on the track, which ends at 385, so the level loads again and the
    // fairness rules get their turn.
    j["finishZ"] = 380;
    // Bar 1 now follows bar 0 by 3.50 m, too close for a racer to react.
    j["obstacles"][1]["position"][2] = 95;
  });
  ProgramOutcome r = RunStilts("tune " + level.string() + kQuick);
  EXPECT_EQ(r.exitCode, 1);
  // This verdict is looked for in the standard output, unlike the load error above, which goes to
  // the error stream.
  EXPECT_NE(r.out.find("the level as given breaks a fairness rule: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bar 1 (z 95.0) follows bar 0 by 3.50 m, less than a reaction"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace stilts
