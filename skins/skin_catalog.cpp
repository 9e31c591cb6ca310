/*
 * Turns a folder of JSON files into a checked list of skins, or throws on the first problem so
 * that no partial catalogue gets out. ReadSkinCatalog lists and sorts the files, parses each with
 * ParseSkin and checks the ids across files; ParseSkin refuses unknown members before it reads a
 * value. SharedSkinCatalog puts the cache in front of that read, and LoadSkinCatalog copies its
 * result.
 */
#include "skins/skin_catalog.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string_view>

#include "data/data_cache.h"

namespace stilts {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kPrimitives = {"box", "sphere", "cylinder", "capsule",
                                                         "ramp"};
// A part name read by ParseSkin must also stand in this list, and a material list name in
// kMaterialLists; otherwise the file is refused before the value is reached.
constexpr std::array<std::string_view, 7> kParts = {
    "center", "footTop", "footBottom", "footFront", "footBack", "legVertical", "legHorizontal"};
constexpr std::array<std::string_view, 3> kMaterialLists = {"centerMaterials", "footMaterials",
                                                            "legMaterials"};

// Accepts the names in `extra`, plus the part and material list names when withParts is set.
// ParseSkin passes true for the skin itself; material entries pass false, so "center" inside a
// material is an error.
void RefuseUnknownMembers(const DataNode& node, std::initializer_list<std::string_view> extra,
                          bool withParts) {
  for (const std::string& key : node.Keys()) {
    bool known = std::find(extra.begin(), extra.end(), key) != extra.end();
    if (withParts) {
      known = known || std::find(kParts.begin(), kParts.end(), key) != kParts.end() ||
              std::find(kMaterialLists.begin(), kMaterialLists.end(), key) != kMaterialLists.end();
    }
    if (!known) node[key].Fail("unknown member");
  }
}

// A file a skin refers to: inside assets/ and present, so the look never silently falls back.
std::string ExistingAssetFile(const DataNode& node, const std::string& assetDir) {
  std::string path = node.AssetPath(assetDir);
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(assetDir) / path, ec)) node.Fail("no such file in assets/");
  return path;
}

// A primitive name is taken as it is: "box" gives Mesh{"box"} without a look at the disk.
// "models/bar.obj" must exist under assetDir, and "cube" fails with the list of accepted forms.
std::optional<Mesh> ParseMesh(const DataNode& skin, const std::string& key,
                              const std::string& assetDir) {
  if (!skin.Has(key) || skin.json().at(key).is_null()) return std::nullopt;
  DataNode node = skin[key];
  std::string name = node.String();
  if (std::find(kPrimitives.begin(), kPrimitives.end(), name) != kPrimitives.end())
    return Mesh{name};
  if (!name.ends_with(".obj"))
    node.Fail("expected box, sphere, cylinder, capsule, ramp or an .obj path");
  return Mesh{ExistingAssetFile(node, assetDir)};
}

// Absent or null gives nullopt, while a list without entries gives a present but empty vector;
// SkinController::SetSkin treats both as nothing to put on. Entries keep their file order.
std::optional<std::vector<Material>> ParseMaterials(const DataNode& skin, const std::string& key,
                                                    const std::string& assetDir) {
  if (!skin.Has(key) || skin.json().at(key).is_null()) return std::nullopt;
  std::vector<Material> out;
  for (const DataNode& item : skin[key].Items()) {
    RefuseUnknownMembers(item, {"name", "color", "texture"}, false);
    Material m;
    m.name = item.String("name", "");
    if (item.Has("color")) m.color = item["color"].ColorValue();
    if (item.Has("texture")) m.texture = ExistingAssetFile(item["texture"], assetDir);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

SkinItem ParseSkin(const nlohmann::json& json, const std::string& file,
                   const std::string& assetDir) {
  DataNode skin(&json, file, "");
  RefuseUnknownMembers(skin, {"id", "price", "name", "icon"}, true);

  ItemProperty property;
  property.id = skin["id"].Int();
  property.price = skin.Int("price", 0, 0);
  property.name = skin["name"].String();
  // The name is shown on the skin's button, so an empty string is refused just like a missing one.
  if (property.name.empty()) skin["name"].Fail("expected a display name");

  std::string icon;
  if (skin.Has("icon")) icon = ExistingAssetFile(skin["icon"], assetDir);

  SkinData data;
  data.center = ParseMesh(skin, "center", assetDir);
  data.footTop = ParseMesh(skin, "footTop", assetDir);
  data.footBottom = ParseMesh(skin, "footBottom", assetDir);
  data.footFront = ParseMesh(skin, "footFront", assetDir);
  data.footBack = ParseMesh(skin, "footBack", assetDir);
  data.legVertical = ParseMesh(skin, "legVertical", assetDir);
  data.legHorizontal = ParseMesh(skin, "legHorizontal", assetDir);
  data.centerMaterials = ParseMaterials(skin, "centerMaterials", assetDir);
  data.footMaterials = ParseMaterials(skin, "footMaterials", assetDir);
  data.legMaterials = ParseMaterials(skin, "legMaterials", assetDir);
  return SkinItem(std::move(property), std::move(icon), std::move(data));
}

namespace {

std::vector<SkinItem> ReadSkinCatalog(const std::string& assetDir) {
  const fs::path dir = fs::path(assetDir) / "Skins";
  NoteDataSource(dir.string());  // a skin file added, removed or renamed changes the folder
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw DataError(dir.string() + ": no skin catalogue folder");

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  // If the folder cannot be opened, the iterator starts at its end and the loop runs zero times;
  // without this check that would be reported as an empty catalogue.
  if (ec) throw DataError(dir.string() + ": cannot be listed (" + ec.message() + ")");
  // The panel lays skins out in catalogue order, so the order must not depend on the file system.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

  std::vector<SkinItem> catalogue;
  std::map<int32_t, std::string> owners;  // id -> file that uses it
  for (const fs::path& path : files) {
    const std::string file = path.string();
    // Tested before the file is loaded, so a link that leads outside is refused unread.
    if (!InsideAssetDir(assetDir, "Skins/" + path.filename().string()))
      throw DataError(file + ": leads out of assets/ through a link");
    nlohmann::json json = DataNode::LoadFile(file);
    SkinItem skin = ParseSkin(json, file, assetDir);
    const int32_t id = skin.GetItemProperty().Id();
    // emplace leaves an existing entry alone, so it->second is the earlier file. If a.json and
    // b.json both use id 3, the error is raised on b.json and names a.json; the sort above makes
    // that the same on each machine.
    if (auto [it, fresh] = owners.emplace(id, file); !fresh)
      DataNode(&json, file, "")["id"].Fail("id " + std::to_string(id) + " is already used by " +
                                           it->second);
    catalogue.push_back(std::move(skin));
  }
  if (catalogue.empty()) throw DataError(dir.string() + ": the skin catalogue is empty");
  if (!owners.contains(0))
    throw DataError(dir.string() +
                    ": no skin with id 0 (the default skin every player starts with)");
  return catalogue;
}

}  // namespace

// A caller that stores a pointer to one of the items must keep the shared_ptr as well, since the
// items live inside the shared vector.
std::shared_ptr<const std::vector<SkinItem>> SharedSkinCatalog(const std::string& assetDir) {
  return CachedData<std::vector<SkinItem>>(assetDir, [&] { return ReadSkinCatalog(assetDir); });
}

std::vector<SkinItem> LoadSkinCatalog(const std::string& assetDir) {
  return *SharedSkinCatalog(assetDir);
}

}  // namespace stilts
