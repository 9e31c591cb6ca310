// Hostile data files: every limit holds, and each refusal names the file and the JSON path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/game.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/limits.h"
#include "data/tuning.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;

// Feeds damaged JSON and awkward files to the level, tuning and data loaders and looks for the
// expected words in the error they throw. Shipped reads a valid shipped file, a test overwrites
// one place in it, and Refusal runs the loader and turns its DataError into text. Because the file
// was valid before, the one changed value is what the loader trips over. The DataFiles tests build
// real folders, links and a fifo on disk instead, and the Printable tests check how text is
// escaped and cut.
nlohmann::json Shipped(const std::string& relative) {
  nlohmann::json j;
  std::ifstream(DefaultAssetDir() + "/" + relative) >> j;
  return j;
}

// Only a DataError counts as a refusal; another exception leaves this function and fails the test.
// A load that succeeds gives "(accepted)", which contains none of the expected texts, so a missing
// refusal shows up as a failed search.
std::string Refusal(const std::function<void()>& load) {
  try {
    load();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(accepted)";
}

nlohmann::json Many(size_t n, const nlohmann::json& item) {
  return nlohmann::json(std::vector<nlohmann::json>(n, item));
}

TEST(DataLimits, HostileLevelsAreRefusedWithTheirPath) {
  const nlohmann::json piece = {{"position", {0, 0, 50}}, {"size", {10, 1, 10}}};
  // Coin rows add up over the whole list: 20 rows of 100 make exactly the 2000 allowed, so the row
  // at index 20, the 21st, is the one refused.
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* expected;
  } cases[] = {
      {"/finishZ", 10, "level.json: /finishZ: expected a number from 100 to 3000"},
      {"/finishZ", 4800, "level.json: /finishZ: expected a number from 100 to 3000"},
      // Misspelt members: the race would play without them.
      {"/obstacle", Many(3, piece), "level.json: /obstacle: unknown member"},
      {"/obstacles/0/sise", {10, 1, 1}, "level.json: /obstacles/0/sise: unknown member"},
      {"/track/0/colour", {1, 0, 0}, "level.json: /track/0/colour: unknown member"},
      {"/coins/0",
       {{"row", {{"from", {0, 1, 0}}, {"step", {0, 0, 1}}, {"cont", 5}}}},
       "level.json: /coins/0/row/cont: unknown member"},
      {"/finishSection/stairs", 1, "level.json: /finishSection/stairs: unknown member"},
      {"/botPace", 0, "level.json: /botPace: expected a number from 0.5 to 1.5"},
      {"/track/0/size/2", 1e9, "level.json: /track/0/size/2: expected a number from 0 to 10000"},
      // Within the size limit, but tiled into more pieces than a level may have.
      {"/track/1",
       {{"position", {0, 0, 0}}, {"size", {10, 1, 10000}}},
       "level.json: /track/1: makes more than 500 pieces"},
      {"/track", Many(limits::kTrackPieces + 1, piece),
       "/track: has 501 elements; the limit is 500"},
      {"/obstacles", Many(50000, piece), "/obstacles: has 50000 elements; the limit is 500"},
      {"/coins", Many(200000, {0, 1, 5}), "/coins: has 200000 elements; the limit is 2000"},
      {"/coins", Many(30, {{"row", {{"from", {0, 1, 0}}, {"step", {0, 0, 1}}, {"count", 100}}}}),
       "/coins/20: makes more than 2000 coins"},
      {"/coins/0", {1e30, 0, 0}, "/coins/0/0: expected a number from -10000 to 10000"},
      {"/obstacles/0/rotation", {0, 1e20, 0}, "/obstacles/0/rotation: expected angles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nlohmann::json level = Shipped("levels/01-first-steps.json");
    // A JSON pointer creates the member when it is missing, so a misspelt name such as /obstacle
    // lands beside the real one, while an existing place such as /coins/0 is replaced.
    level[nlohmann::json::json_pointer(c.pointer)] = c.value;
    // The search is for a part of the message, so an expected text may leave out the file name or
    // the end.
    EXPECT_NE(Refusal([&] { ParseLevelData(level, "level.json"); }).find(c.expected),
              std::string::npos)
        << Refusal([&] { ParseLevelData(level, "level.json"); });
  }
}

TEST(DataLimits, HostileTuningIsRefusedWithTheirPath) {
  // Bounds depend on the place within a start mark: -5 would fit the range at index 2, which is
  // -20 to 20, but not the one at index 1, which starts at 0.1.
  struct Case {
    const char* pointer;
    nlohmann::json value;
    const char* expected;
  } cases[] = {
      {"/startMarks/0/2", 1e30, "/startMarks/0/2: expected a number from -20 to 20"},
      {"/startMarks/1/1", -5, "/startMarks/1/1: expected a number from 0.1 to 20"},
      {"/player/maxSise", 3, "/player/maxSise: unknown member"},
      {"/bots/2/forse", 3, "/bots/2/forse: unknown member"},
      {"/camera/ofset", {1, 2, 3}, "/camera/ofset: unknown member"},
      {"/speed", 3, "/speed: unknown member"},
      {"/body/body", {1e30, 1, 1}, "/body/body/0: expected a number from 0.01 to 10"},
      {"/levels", Many(limits::kLevels + 1, "levels/01-first-steps.json"),
       "/levels: has 101 elements; the limit is 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    nlohmann::json tuning = Shipped("tuning.json");
    tuning[nlohmann::json::json_pointer(c.pointer)] = c.value;
    std::string why = Refusal([&] { ParseTuning(tuning, "tuning.json", DefaultAssetDir()); });
    EXPECT_NE(why.find(std::string("tuning.json: ") + c.expected), std::string::npos) << why;
  }
}

TEST(DataLimits, ParserComplaintsNameTheFileAndPath) {
  // The path tells how far the parser had got. In the second text the bad number is element 1 of
  // b, inside element 2 of a, hence /a/2/b/1. When the text ends early, an array names the element
  // still awaited, /a/2 after two elements, while an object with no new key begun names itself,
  // /a.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"finishZ": 1e999})", "f.json: not valid JSON at /finishZ (number overflow"},
      {R"({"a": [1, 2, {"b": [3, -1e400]}]})", "f.json: not valid JSON at /a/2/b/1 ("},
      {R"({"a": [1, 2,)", "f.json: not valid JSON at /a/2 ("},
      {R"({"a": {"b": 1, )", "f.json: not valid JSON at /a ("},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]",
       "f.json: nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why = Refusal([&] { DataNode::Parse(c.text, "f.json"); });
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
  }
}

TEST(DataLimits, WholeNumbersDoNotWrap) {
  // 2^64 - 1 once came back as -1, a valid-looking id.
  for (const char* text : {"18446744073709551615", "9223372036854775808", "2147483648"}) {
    // Read as signed 64-bit values, the first two texts would turn into -1 and the lowest negative
    // number. The third is 2^31, which fits 64 bits but is one past the largest 32-bit int.
    nlohmann::json j = nlohmann::json::parse(text);
    std::string why = Refusal([&] { DataNode(&j, "skin.json", "/id").Int(0, INT32_MAX); });
    EXPECT_NE(why.find("skin.json: /id: expected a whole number from 0 to 2147483647"),
              std::string::npos)
        << text << ": " << why;
  }
}

class DataFiles : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so it needs a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/stilts-datafiles-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DataFiles, OnlyRegularFilesOfBoundedSizeAreRead) {
  // Linux lets a program open a folder for reading and fails only at the read, so the loader has
  // to tell the two apart to give this reason.
  fs::create_directory(dir / "level.json");
  EXPECT_NE(Refusal([&] {
              LoadLevelData((dir / "level.json").string());
            }).find((dir / "level.json").string() + ": cannot read the data file: is a directory"),
            std::string::npos);
  mkfifo((dir / "fifo.json").c_str(), 0600);  // reading one would block for ever
  EXPECT_NE(
      Refusal([&] { DataNode::LoadFile((dir / "fifo.json").string()); }).find("not a regular file"),
      std::string::npos);
  // One byte over the limit. The unnamed stream closes at the end of the statement, so the whole
  // file is on disk before it is loaded.
  std::ofstream(dir / "big.json") << std::string(limits::kFileBytes + 1, ' ');
  EXPECT_NE(Refusal([&] {
              DataNode::LoadFile((dir / "big.json").string());
            }).find("larger than the limit of 4194304 bytes"),
            std::string::npos);
}

TEST_F(DataFiles, LinksOutOfTheAssetFolderAreRefused) {
  fs::create_directories(dir / "assets" / "levels");
  fs::create_directories(dir / "outside");
  // Both copies are a valid level, so what sets them apart is where they lie.
  fs::copy_file(DefaultAssetDir() + "/levels/01-first-steps.json", dir / "outside" / "l.json");
  fs::copy_file(DefaultAssetDir() + "/levels/01-first-steps.json",
                dir / "assets" / "levels" / "in.json");
  fs::create_symlink(dir / "outside" / "l.json", dir / "assets" / "levels" / "file-link.json");
  fs::create_directory_symlink(dir / "outside", dir / "assets" / "dir-link");
  fs::create_directory_symlink(dir / "assets" / "levels", dir / "assets" / "inner-link");
  const std::string assets = (dir / "assets").string() + "/";
  // What counts is where the path ends up once links are followed: inner-link is a link too, but
  // it leads back into assets/levels and is allowed. A file that does not exist still counts as
  // inside.
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {{"levels/in.json", true},
               {"inner-link/in.json", true},
               {"levels/file-link.json", false},
               {"dir-link/l.json", false},
               {"levels/missing.json", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(InsideAssetDir(assets, c.path), c.inside) << c.path;
    nlohmann::json tuning = Shipped("tuning.json");
    tuning["levels"][0] = c.path;
    std::string why = Refusal([&] { ParseTuning(tuning, "tuning.json", assets); });
    // An inside path may still be refused for another reason, since this folder lacks the other
    // levels the tuning names. So the test compares just whether this one complaint appears.
    EXPECT_EQ(why.find("tuning.json: /levels/0: leads out of assets/") != std::string::npos,
              !c.inside)
        << c.path << ": " << why;
  }
}

TEST(Printable, CutsAndEscapes) {
  EXPECT_EQ(Printable("plain", 10), "plain");
  // A backslash in the input comes out as \x5c, so it cannot be mistaken for the start of an
  // escape that Printable added.
  EXPECT_EQ(Printable("a\x1b[2Jb\n\"\\", 20), "a\\x1b[2Jb\\x0a\\\"\\x5c");
  EXPECT_EQ(Printable(std::string(1000, 'x'), 5), "xxxxx...");
}

TEST(Printable, EscapesC1AndBidiControlsAndKeepsOtherText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"next\xC2\x85line", "next\\u0085line"},  // NEL
      {"a\xC2\x9B"
       "2Jb",
       "a\\u009b2Jb"},                                    // CSI
      {"user\xE2\x80\xAEgnp.exe", "user\\u202egnp.exe"},  // right-to-left override
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},   // isolates
      {"lone \x9B byte", "lone \\x9b byte"},              // an 8-bit CSI
      // Kept: accents, the euro (0x82 continues it), an ellipsis, a left-to-right mark.
      {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x8E",
       "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x8E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.in, 100), c.out) << c.in;
    // None of the kept characters has a byte 0x85, so finding one means the NEL came through raw.
    EXPECT_EQ(EscapeTerminalControls(c.in).find('\x85'), std::string::npos);
  }
  EXPECT_EQ(EscapeTerminalControls("{\"n\":\"a\xE2\x80\xAE\xC2\x85\"}"),
            "{\"n\":\"a\\u202e\\u0085\"}");
}

}  // namespace
}  // namespace stilts
