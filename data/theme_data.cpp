/*
 * Finds theme files by id and turns each into a ThemeData record. ThemeIds lists what a folder
 * offers, ThemeFile builds the path for an id, and SharedThemeData loads that path through the
 * cache, with ParseTheme doing the reading. The name, sky, palette, obstacle and scenery must be
 * present, while the sun and fog blocks may be left out and keep the record's defaults.
 */
#include "data/theme_data.h"

#include <algorithm>
#include <filesystem>

#include "data/asset_dir.h"
#include "data/data_cache.h"
#include "data/data_node.h"

namespace stilts {

namespace {

ThemeData ParseTheme(const nlohmann::json& j, const std::string& path) {
  DataNode root(&j, path, "");
  root.OnlyKeys(theme_keys::kTheme);
  ThemeData t;
  t.file = path;
  t.id = std::filesystem::path(path).stem().string();
  t.name = root["name"].String();

  DataNode sky = root["sky"];
  sky.OnlyKeys(theme_keys::kSky);
  t.skyTop = sky["top"].ColorValue();
  t.skyHorizon = sky["horizon"].ColorValue();
  t.fog = t.skyHorizon;  // what fades into the horizon must end as the horizon

  if (root.Has("sun")) {
    DataNode sun = root["sun"];
    sun.OnlyKeys(theme_keys::kSun);
    if (sun.Has("direction")) {
      Vec3 d = sun["direction"].Vector3();
      // Compares the height with the vector's length, so the sun must stand more than about 5.7
      // degrees up. (1, 0.05, 0) is refused, as 0.05 is below about 0.1. A zero vector fails too,
      // so Normalized never receives one.
      if (d.y <= 0.1f * Length(d)) sun["direction"].Fail("the sun must stand above the horizon");
      t.toSun = Normalized(d);
    } else {
      // The default direction is about 1.23 long, so it is normalised on both paths without a
      // given direction; toSun has unit length whichever branch ran.
      t.toSun = Normalized(t.toSun);
    }
    if (sun.Has("color")) t.sun = sun["color"].ColorValue();
  } else {
    t.toSun = Normalized(t.toSun);
  }
  if (root.Has("fog")) {
    DataNode fog = root["fog"];
    fog.OnlyKeys(theme_keys::kFog);
    // The record's current values serve as fallbacks, which keeps the defaults in ThemeData alone.
    // The fog's colour is not a key: it stays the horizon's.
    t.fogStart = fog.Float("start", t.fogStart, 5, 400);
    t.fogDensity = fog.Float("density", t.fogDensity, 0, 0.1f);
  }

  DataNode palette = root["palette"];
  palette.OnlyKeys(theme_keys::kPalette);
  t.track = palette["track"].ColorValue();
  t.steps = palette["steps"].ColorValue();
  t.ramps = palette["ramps"].ColorValue();
  t.checker = palette.Float("checker", t.checker, 0.5f, 1);

  DataNode obstacle = root["obstacle"];
  obstacle.OnlyKeys(theme_keys::kObstacle);
  DataNode stripes = obstacle["stripes"];
  // Order counts: the first colour becomes stripeA and the second stripeB.
  if (!stripes.json().is_array() || stripes.size() != 2)
    stripes.Fail("expected the hazard stripes' two colours");
  t.stripeA = stripes[size_t{0}].ColorValue();
  t.stripeB = stripes[1].ColorValue();
  t.beam = obstacle["beam"].ColorValue();

  DataNode scenery = root["scenery"];
  scenery.OnlyKeys(theme_keys::kScenery);
  // Maps the file's spelling to the enum. A new kit needs an entry here and a mention in the error
  // text below, which lists the names by hand.
  static const std::vector<std::pair<std::string, SceneryKit>> kKits = {
      {"trees", SceneryKit::Trees},       {"rocks", SceneryKit::Rocks},
      {"crystals", SceneryKit::Crystals}, {"pillars", SceneryKit::Pillars},
      {"dunes", SceneryKit::Dunes},       {"icebergs", SceneryKit::Icebergs}};
  std::string kit = scenery["kit"].String();
  auto found =
      std::find_if(kKits.begin(), kKits.end(), [&](const auto& k) { return k.first == kit; });
  if (found == kKits.end())
    scenery["kit"].Fail("expected trees, rocks, crystals, pillars, dunes or icebergs");
  t.kit = found->second;
  t.below = scenery["below"].ColorValue();
  t.water = scenery.Bool("water", false);
  DataNode props = scenery["props"];
  if (!props.json().is_array() || props.size() != 2) props.Fail("expected the props' two colours");
  t.propA = props[size_t{0}].ColorValue();
  t.propB = props[1].ColorValue();
  t.far = scenery["far"].ColorValue();
  t.clouds = scenery.Bool("clouds", true);
  return t;
}

}  // namespace

// Dots and slashes are refused, so "../x" cannot pass; nor can an empty id, one over 64 characters
// or one with a leading dash.
bool ValidThemeId(std::string_view id) {
  if (id.empty() || id.size() > 64 || id.front() == '-') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string ThemeDir() {
  return DefaultAssetDir() + "/themes";
}

// Joins the parts without checking `id`, so an id from outside should pass ValidThemeId first.
std::string ThemeFile(std::string_view id, const std::string& dir) {
  return dir + "/" + std::string(id) + ".json";
}

std::vector<std::string> ThemeIds(const std::string& dir) {
  std::vector<std::string> ids;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty list instead of
  // an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const auto& p = e.path();
    // Names that are not valid ids are skipped silently. Files are not parsed here, so a listed
    // theme can still fail to load.
    if (p.extension() == ".json" && ValidThemeId(p.stem().string())) ids.push_back(p.stem());
  }
  // Directory order is unspecified; sorting makes the list the same on each run.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::shared_ptr<const ThemeData> SharedThemeData(const std::string& path) {
  return CachedData<ThemeData>(path, [&] { return ParseTheme(DataNode::LoadFile(path), path); });
}

}  // namespace stilts
