// Records made from data files are kept for the process and made again when a file they came
// from changes; a refused file is refused the same way every time.
#include "data/data_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/ads_setup.h"
#include "content/game.h"
#include "data/data_node.h"
#include "data/level_data.h"
#include "data/limits.h"
#include "data/tuning.h"
#include "skins/skin_catalog.h"
#include "tests/support/program_run.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Checks that records made from data files are reused while the files stay the same and made again
// once they change, first with a loader that counts its calls, then with the level, tuning, skin
// and ads loaders. Except where the missing wait is the point, a test writes its files, lets them
// settle and then loads them, because a file changed too recently is not kept. Outcome turns a
// refusal into text, so accepted and refused loads can be checked in the same way.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Reads from the real assets, so that the tests start from data the loaders accept and a later
// refusal comes from the edit alone.
std::string Shipped(const std::string& relative) {
  return ReadSmallFile(DefaultAssetDir() + "/" + relative, limits::kFileBytes, "a shipped file");
}

// Only files that have been still for a while are kept (data/data_cache.h): the tests write
// theirs, then wait that out once.
void LetFilesSettle() {
  // The extra 300 ms keep a file written just before the call from sitting right on the edge of
  // the settle time.
  std::this_thread::sleep_for(kDataSettleTime + std::chrono::milliseconds(300));
}

// Runs the load and returns the DataError's message, or "(accepted)" if nothing was thrown. Other
// exceptions pass through and fail the test, so only refused data becomes text.
template <class Load>
std::string Outcome(Load load) {
  try {
    load();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(DataCache, KeepsARecordUntilAFileItCameFromChanges) {
  TempDir dir("stilts-cache");
  struct Text {
    std::string text;
  };
  // A null edit leaves the file alone. The edits write "again", which has five bytes just like
  // "first", so comparing sizes alone would miss them.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> edit;
    const char* after;  // the text read after the edit, or the start of the refusal
  } cases[] = {
      {"untouched", nullptr, "first"},
      {"rewritten in place, same size", [](const fs::path& f) { Write(f, "again"); }, "again"},
      {"rewritten, its modification time then set back",
       [](const fs::path& f) {
         // Putting the old modification time back hides the rewrite from a check of size and
         // modification time; the record must be made again all the same.
         auto before = fs::last_write_time(f);
         Write(f, "again");
         fs::last_write_time(f, before);
       },
       "again"},
      {"replaced by a file saved beside it",
       [](const fs::path& f) {
         Write(f.string() + ".new", "again");
         fs::rename(f.string() + ".new", f);
       },
       "again"},
      {"removed", [](const fs::path& f) { fs::remove(f); }, "cannot read the test file"},
  };
  int made = 0;
  auto load = [&](const fs::path& f) {
    return CachedData<Text>(f.string(), [&] {
      // Counted before the read, so a refused attempt counts too: the removed case reaches 2
      // although no second record comes out of it.
      ++made;
      return Text{ReadSmallFile(f.string(), 100, "the test file")};
    });
  };
  // Each case has its own file, so one edit cannot disturb another, and all are written before the
  // wait so that it is paid once.
  for (size_t i = 0; i < std::size(cases); ++i) Write(dir.path / std::to_string(i), "first");
  LetFilesSettle();

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path / std::to_string(i);
    made = 0;
    std::shared_ptr<const Text> first = load(file);
    // Compares the pointers and not the text: the second load must hand back the very same record.
    EXPECT_EQ(load(file), first) << "made again without a change";
    EXPECT_EQ(made, 1);
    if (c.edit) c.edit(file);
    std::string after;
    std::string refusal = Outcome([&] { after = load(file)->text; });
    // A refused load leaves the text empty, so the message is matched in its place.
    EXPECT_THAT(refusal == "(accepted)" ? after : refusal, HasSubstr(c.after));
    EXPECT_EQ(made, c.edit ? 2 : 1);
  }
}

// Two writes within one tick of the file system's clock can leave the same times behind: a file
// rewritten at once is not taken for the one read before.
TEST(DataCache, AFileRewrittenAtOnceIsReadAgain) {
  TempDir dir("stilts-cache");
  const std::string file = (dir.path / "level.json").string();
  nlohmann::json level = nlohmann::json::parse(Shipped("levels/01-first-steps.json"));
  for (int i = 0; i < 20; ++i) {
    // The remainder keeps the number to one digit, from Level 0 to Level 9. With no wait between
    // passes, a record kept from the pass before would show the wrong name.
    level["name"] = "Level " + std::to_string(i % 10);  // the same size every time
    Write(file, level.dump());
    ASSERT_EQ(SharedLevelData(file)->name, level["name"]);
  }
}

// The loaders keep their checks: what changed on disk is read and checked again.
TEST(DataCache, EditedDataFilesAreReadAndCheckedAgain) {
  const std::string level = Shipped("levels/01-first-steps.json");
  // Kept in a variable of its own because the table stores its c_str() pointer, which has to stay
  // valid until the last case has run.
  const std::string shippedName = nlohmann::json::parse(level).value("name", "");
  struct Case {
    const char* name;
    std::function<void(const fs::path&, const fs::path&)> setUp, edit;  // (assets, outside)
    std::function<std::string(const std::string&)> load;                // (assets)
    const char* before;
    const char* after;
  } cases[] = {
      {"a level rewritten",
       [&](const fs::path& a, const fs::path&) { Write(a / "levels/l.json", level); },
       [&](const fs::path& a, const fs::path&) {
         nlohmann::json j = nlohmann::json::parse(level);
         j["name"] = "Renamed";
         Write(a / "levels/l.json", j.dump());
       },
       [](const std::string& a) { return LoadLevelData(a + "/levels/l.json").name; },
       shippedName.c_str(), "Renamed"},
      {"a level named by the tuning becomes a link out of the assets",
       [&](const fs::path& a, const fs::path& out) {
         Write(a / "tuning.json", Shipped("tuning.json"));
         Write(a / "levels/01-first-steps.json", level);
         Write(out / "l.json", level);
       },
       [](const fs::path& a, const fs::path& out) {
         // The link leads to a good copy of the same level, so the refusal can come only from
         // where it points and not from what it holds.
         fs::remove(a / "levels/01-first-steps.json");
         fs::create_symlink(out / "l.json", a / "levels/01-first-steps.json");
       },
       [](const std::string& a) { return LoadTuning(a).levels[0]; }, "levels/01-first-steps.json",
       "tuning.json: /levels/0: leads out of assets/ through a link"},
      // The level files stay missing: only the folder they would be in has changed.
      {"the missing folder of the tuning's levels becomes a link out of the assets",
       [](const fs::path& a, const fs::path&) { Write(a / "tuning.json", Shipped("tuning.json")); },
       [](const fs::path& a, const fs::path& out) {
         // The tuning was accepted while this folder did not exist, so a kept result has to depend
         // on missing paths as well as on the files that were read.
         fs::create_directory_symlink(out, a / "levels");
       },
       [](const std::string& a) { return LoadTuning(a).levels[0]; }, "levels/01-first-steps.json",
       "tuning.json: /levels/0: leads out of assets/ through a link"},
      {"a skin's mesh removed",
       [](const fs::path& a, const fs::path&) {
         // The skin file itself is not edited later; only the mesh it names goes away, so the kept
         // catalogue must depend on that mesh too.
         Write(a / "models/pod.obj", "v 0 0 0\n");
         Write(a / "Skins/00-base.json",
               R"({"id": 0, "name": "Base", "center": "models/pod.obj"})");
       },
       [](const fs::path& a, const fs::path&) { fs::remove(a / "models/pod.obj"); },
       [](const std::string& a) { return SharedSkinCatalog(a)->at(0).GetItemProperty().Name(); },
       "Base", "00-base.json: /center: no such file in assets/"},
      {"a skin added",
       [](const fs::path& a, const fs::path&) {
         Write(a / "Skins/00-base.json", R"({"id": 0, "name": "Base"})");
       },
       [](const fs::path& a, const fs::path&) {
         // None of the files read before has changed here. The catalogue has to notice that the
         // folder now holds one more.
         Write(a / "Skins/01-more.json", R"({"id": 1, "name": "More"})");
       },
       [](const std::string& a) {
         std::string names;
         // Held in a local so that the catalogue outlives the loop; ranging over the dereferenced
         // temporary would not keep the shared pointer alive.
         auto catalogue = SharedSkinCatalog(a);
         for (const SkinItem& s : *catalogue) names += s.GetItemProperty().Name() + " ";
         return names;
       },
       "Base ", "Base More "},
  };
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (const Case& c : cases) {
    // The TempDir objects stay in the vector until the test ends, so the folders are still there
    // after the wait and through all the loads.
    dirs.push_back(std::make_unique<TempDir>("stilts-cache"));
    fs::create_directories(dirs.back()->path / "assets");
    fs::create_directories(dirs.back()->path / "outside");
    c.setUp(dirs.back()->path / "assets", dirs.back()->path / "outside");
  }
  LetFilesSettle();

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path assets = dirs[i]->path / "assets";
    std::string before;
    // The second pass finds the files unchanged, so a result that was kept must read the same as
    // the fresh one.
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(Outcome([&] { before = c.load(assets.string()); }), "(accepted)");
      EXPECT_EQ(before, c.before);
    }
    c.edit(assets, dirs[i]->path / "outside");
    std::string after;
    std::string refusal = Outcome([&] { after = c.load(assets.string()); });
    EXPECT_THAT(refusal == "(accepted)" ? after : refusal, HasSubstr(c.after));
  }
}

TEST(DataCache, ARefusedFileIsRefusedTheSameWayAgain) {
  TempDir dir("stilts-cache");
  const fs::path assets = dir.path / "assets";
  nlohmann::json level = nlohmann::json::parse(Shipped("levels/01-first-steps.json"));
  // The loader accepts 100 to 3000 here. The rest of the level stays as shipped, so this member
  // alone causes the refusal.
  level["finishZ"] = 10;
  Write(assets / "levels/bad-value.json", level.dump());
  // The text ends just inside the track array, so the parse error is placed at its first element,
  // /track/0.
  Write(assets / "levels/bad-json.json", R"({"name": "x", "track": [)");
  Write(assets / "ads.json", R"({"adUnits": {}})");
  Write(assets / "Skins/00-base.json",
        R"({"id": 0, "name": "Base", "footTop": "models/none.obj"})");
  struct Case {
    const char* name;
    std::function<void()> load;
    std::string refusal;
  } cases[] = {
      {"a bad value", [&] { LoadLevelData((assets / "levels/bad-value.json").string()); },
       "bad-value.json: /finishZ: expected a number from 100 to 3000"},
      {"bad JSON", [&] { SharedLevelData((assets / "levels/bad-json.json").string()); },
       "bad-json.json: not valid JSON at /track/0 ("},
      {"a missing member", [&] { LoadAdsConfig((assets / "ads.json").string()); },
       "ads.json: /adUnits/rewardedVideoAdUnitAndroid: missing"},
      {"a missing mesh", [&] { SharedSkinCatalog(assets.string()); },
       "00-base.json: /footTop: no such file in assets/"},
  };
  LetFilesSettle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first = Outcome(c.load);
    EXPECT_THAT(first, HasSubstr(c.refusal));
    // The first message is matched in part, but the repeat must equal it word for word.
    EXPECT_EQ(Outcome(c.load), first);
  }
}

}  // namespace
}  // namespace stilts
