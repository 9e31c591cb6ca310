/*
 * Checks that the skin loader turns a folder of JSON files into an ordered catalogue and refuses
 * bad input with a message that names the file and the JSON path. Most tests build a throwaway
 * asset directory, write skin files into it and either load it or capture the error text. A valid
 * base skin with id 0 goes beside the file under test, because a catalogue without one is refused
 * for that reason alone. The last test loads the shipped assets instead and checks that the skins
 * are complete and distinguishable.
 */
#include "skins/skin_catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace stilts {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// An asset directory under /tmp with a Skins/ folder, removed afterwards.
class TempAssets {
 public:
  TempAssets() {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/stilts-skins-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    fs::create_directories(dir + "/Skins");
  }
  ~TempAssets() {
    std::error_code ec;
    // The overload taking an error code doesn't throw for file system errors, which matters in a
    // destructor: an exception leaving it would end the test program.
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    // Creates the parent folders first, since opening a stream does not; a path such as
    // models/pod.obj needs its folder.
    fs::create_directories(fs::path(dir + "/" + relative).parent_path());
    std::ofstream(dir + "/" + relative) << text;
  }
  std::string dir;
};

const std::string kBase = R"({"id": 0, "name": "Base"})";

// Turns the outcome into text for substring checks. A successful load returns a phrase that none
// of the expected messages match, and an exception other than DataError is let through and fails
// the test.
std::string LoadError(const std::string& assetDir) {
  try {
    LoadSkinCatalog(assetDir);
  } catch (const DataError& e) {
    return e.what();
  }
  return "(loaded without error)";
}

TEST(SkinCatalog, ReadsFilesInNameOrderWithAbsentAndEmptyPartsApart) {
  TempAssets a;
  a.Write("models/pod.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  a.Write("Skins/icons/pod.png", "png");
  // Files are written in the reverse of name order, so the ids 0, 3, 7 expected below can't come
  // from creation order. The text file and the icon folder must not count as skins.
  a.Write("Skins/10-pod.json",
          R"({"id": 7, "price": 300, "name": "Pod", "icon": "Skins/icons/pod.png",
    "center": "models/pod.obj", "footTop": null,
    "centerMaterials": [{"name": "shell", "color": [0.1, 0.2, 0.3, 0.5]}], "footMaterials": []})");
  a.Write("Skins/02-ball.json", R"({"id": 3, "name": "Ball", "center": "sphere"})");
  a.Write("Skins/00-base.json", kBase);
  a.Write("Skins/notes.txt", "not a skin");

  std::vector<SkinItem> skins = LoadSkinCatalog(a.dir);
  ASSERT_EQ(skins.size(), 3u);
  EXPECT_EQ(skins[0].GetItemProperty().Id(), 0);
  EXPECT_EQ(skins[1].GetItemProperty().Id(), 3);
  EXPECT_EQ(skins[2].GetItemProperty().Id(), 7);

  const SkinItem& pod = skins[2];
  EXPECT_EQ(pod.GetItemProperty().Price(), 300);
  EXPECT_EQ(pod.GetItemProperty().Name(), "Pod");
  EXPECT_EQ(pod.GetSkinSprite(), "Skins/icons/pod.png");
  const SkinData& d = pod.GetSkinData();
  EXPECT_EQ(d.Center(), Mesh{"models/pod.obj"});
  // footTop is null in the file and footBack is not mentioned; both must read as unset.
  EXPECT_FALSE(d.FootTop().has_value());
  EXPECT_FALSE(d.FootBack().has_value());
  ASSERT_TRUE(d.CenterMaterials().has_value());
  // The fourth number is the alpha, 0.5, and a texture left out becomes an empty string.
  EXPECT_EQ(*d.CenterMaterials(), (std::vector<Material>{{"shell", {0.1f, 0.2f, 0.3f, 0.5f}, ""}}));
  ASSERT_TRUE(d.FootMaterials().has_value());  // present but empty: still "keep the feet"
  EXPECT_TRUE(d.FootMaterials()->empty());
  EXPECT_FALSE(d.LegMaterials().has_value());
}

struct BadFile {
  const char* name;
  std::string text;
  std::string expected;  // follows "<file>: "
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class SkinCatalogBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(SkinCatalogBadFile, IsRefusedNamingFileAndJsonPath) {
  TempAssets a;
  // Besides supplying the default skin, this file sorts before 03-bad.json, so its id 0 is already
  // taken when the DuplicateId case is read.
  a.Write("Skins/00-base.json", kBase);
  a.Write("Skins/03-bad.json", GetParam().text);
  EXPECT_THAT(LoadError(a.dir), HasSubstr(a.dir + "/Skins/03-bad.json: " + GetParam().expected));
}

// Paths count list entries from 0: in [1, 1.5, 0] the value out of range is the second, hence
// /centerMaterials/0/color/1. The names become test names, so they must be unique and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinCatalogBadFile,
    ::testing::Values(
        BadFile{"Unparsable", R"({"id": 1,)", "not valid JSON"},
        BadFile{"NotAnObject", "[1]", "/: expected an object"},
        BadFile{"MissingId", R"({"name": "X"})", "/id: missing"},
        BadFile{"IdNotANumber", R"({"id": "1", "name": "X"})", "/id: expected a whole number"},
        BadFile{"DuplicateId", R"({"id": 0, "name": "X"})", "/id: id 0 is already used by "},
        BadFile{"ColourOutOfRange",
                R"({"id": 1, "name": "X", "centerMaterials": [{"color": [1, 1.5, 0]}]})",
                "/centerMaterials/0/color/1: expected a number from 0 to 1"},
        BadFile{"ColourTooShort", R"({"id": 1, "name": "X", "footMaterials": [{"color": [1, 0]}]})",
                "/footMaterials/0/color: expected [r, g, b] or [r, g, b, a]"},
        BadFile{"MeshEscapesAssets", R"({"id": 1, "name": "X", "center": "../outside.obj"})",
                "/center: expected a relative path inside assets/"},
        BadFile{"MeshAbsolute", R"({"id": 1, "name": "X", "footTop": "/tmp/x.obj"})",
                "/footTop: expected a relative path inside assets/"},
        BadFile{"MeshMissing", R"({"id": 1, "name": "X", "center": "models/none.obj"})",
                "/center: no such file in assets/"},
        BadFile{"MeshUnknown", R"({"id": 1, "name": "X", "center": "cube"})",
                "/center: expected box"},
        BadFile{"MeshNotAString", R"({"id": 1, "name": "X", "legVertical": 3})",
                "/legVertical: expected a string"},
        BadFile{"TextureEscapesAssets",
                R"({"id": 1, "name": "X", "legMaterials": [{"texture": "../t.png"}]})",
                "/legMaterials/0/texture: expected a relative path inside assets/"},
        BadFile{"IconMissing", R"({"id": 1, "name": "X", "icon": "Skins/icons/none.png"})",
                "/icon: no such file in assets/"},
        BadFile{"MaterialsNotAList",
                R"({"id": 1, "name": "X", "legMaterials": {"color": [1, 1, 1]}})",
                "/legMaterials: expected an array"},
        BadFile{"MisspeltMember", R"({"id": 1, "name": "X", "centreMaterials": []})",
                "/centreMaterials: unknown member"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkinCatalog, RefusesACatalogueWithoutTheDefaultSkin) {
  TempAssets noDefault;
  noDefault.Write("Skins/01-a.json", R"({"id": 1, "name": "A"})");
  EXPECT_THAT(LoadError(noDefault.dir), HasSubstr("no skin with id 0"));

  TempAssets empty;
  EXPECT_THAT(LoadError(empty.dir), HasSubstr("the skin catalogue is empty"));

  TempAssets noFolder;
  // The fixture creates Skins/ itself, so it has to be removed to tell a missing folder from an
  // empty one.
  fs::remove_all(noFolder.dir + "/Skins");
  EXPECT_THAT(LoadError(noFolder.dir), HasSubstr("no skin catalogue folder"));
}

TEST(SkinCatalog, ShippedCatalogueHasEightOrMoreCompleteSkinsThatDifferAtAGlance) {
  std::vector<SkinItem> skins = LoadSkinCatalog(STILTS_ASSET_DIR);
  ASSERT_GE(skins.size(), 8u);
  EXPECT_EQ(skins.front().GetItemProperty().Id(), 0);
  std::set<int> ids;
  std::set<std::string> names, looks, legs;
  // Describes a list by its first material alone, as "r,g,b,texture", or "-" when the list is
  // unset or empty. Without a texture the text ends in a comma, which the textured count below
  // relies on.
  auto paint = [](const std::optional<std::vector<Material>>& l) {
    if (!l || l->empty()) return std::string("-");
    const Color c = l->front().color;
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           l->front().texture;
  };
  auto mesh = [](const std::optional<Mesh>& m) { return m ? m->name : std::string("-"); };
  int textured = 0;
  for (const SkinItem& s : skins) {
    SCOPED_TRACE(s.GetItemProperty().Name());
    ids.insert(s.GetItemProperty().Id());
    names.insert(s.GetItemProperty().Name());
    const SkinData& d = s.GetSkinData();
    // Every part the skins vary is set by every skin, so a look never depends on the one before.
    for (const auto* m : {&d.center, &d.footTop, &d.footBottom, &d.footFront, &d.footBack})
      EXPECT_TRUE(m->has_value());
    for (const auto* list : {&d.centerMaterials, &d.footMaterials, &d.legMaterials})
      EXPECT_TRUE(*list && !(*list)->empty());
    // The default skin keeps the scene's legs; every other skin brings its own pair.
    if (s.GetItemProperty().Id() != 0) {
      EXPECT_TRUE(d.legVertical && d.legHorizontal);
      EXPECT_NE(mesh(d.legVertical), mesh(d.legHorizontal)) << "one leg mesh cannot lie both ways";
    }
    // A skin without a vertical leg mesh adds "-", which counts as one of the shapes.
    legs.insert(mesh(d.legVertical));
    // Adds one per skin at most, whether the body, the legs or both carry a texture.
    textured += !paint(d.centerMaterials).ends_with(",") || !paint(d.legMaterials).ends_with(",");
    // The key leaves out the bottom, front and back feet and the horizontal leg, so two skins that
    // differ only there are reported as looking the same.
    looks.insert(mesh(d.center) + "|" + mesh(d.footTop) + "|" + mesh(d.legVertical) + "|" +
                 paint(d.centerMaterials) + "|" + paint(d.footMaterials) + "|" +
                 paint(d.legMaterials));
  }
  // A set drops duplicates, so a size equal to the number of skins means that no id occurs twice;
  // names and looks are checked the same way.
  EXPECT_EQ(ids.size(), skins.size());
  EXPECT_EQ(names.size(), skins.size());
  EXPECT_EQ(looks.size(), skins.size()) << "two skins look the same";
  EXPECT_GE(legs.size(), 5u) << "too few leg shapes to tell the skins apart";
  EXPECT_GE(textured, 8);
}

}  // namespace
}  // namespace stilts
