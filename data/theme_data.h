// Visual themes, as read from assets/themes/*.json: the sky, the sun and the fog, the palette the
// level's pieces are coloured from, and the scenery kit laid around the track. A theme is only
// looked at: nothing in a race reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace stilts {

/// What stands around the track; the kit decides the shapes, the colours come with it.
enum class SceneryKit { Trees, Rocks, Crystals, Pillars, Dunes, Icebergs };

struct ThemeData {
  std::string file;
  std::string id;  // the file's name without ".json": what a level's "theme" names
  std::string name;
  Color skyTop, skyHorizon;
  Vec3 toSun{-0.45f, 1.0f, -0.55f};
  Color sun{0.76f, 0.73f, 0.68f, 1};
  Color fog;
  float fogStart = 45, fogDensity = 1.0f / 120;
  /// The floor the racers roll on, the raised steps and ramps, and the finish stairs.
  Color track, steps, ramps;
  /// Every other square of a floor is this much darker, so a flat stretch still shows motion.
  float checker = 0.72f;
  /// The hazard stripes every straight bar wears (two colours) and the beam above them.
  Color stripeA, stripeB, beam;
  SceneryKit kit = SceneryKit::Trees;
  /// The land or water far below, the props' two colours and the far silhouettes.
  Color below, propA, propB, far;
  bool water = false;
  bool clouds = true;
};

namespace theme_keys {
inline const std::vector<std::string_view> kTheme = {"name",    "sky",      "sun",    "fog",
                                                     "palette", "obstacle", "scenery"};
inline const std::vector<std::string_view> kSky = {"top", "horizon"};
inline const std::vector<std::string_view> kSun = {"direction", "color"};
inline const std::vector<std::string_view> kFog = {"start", "density"};
inline const std::vector<std::string_view> kPalette = {"track", "steps", "ramps", "checker"};
inline const std::vector<std::string_view> kObstacle = {"stripes", "beam"};
inline const std::vector<std::string_view> kScenery = {"kit",   "below", "water",
                                                       "props", "far",   "clouds"};
}  // namespace theme_keys

/// Whether `id` could name a theme file: lower-case letters, digits and dashes, so that a level
/// can never point the loader outside the themes folder.
bool ValidThemeId(std::string_view id);
/// The themes folder of the asset folder the game runs from.
std::string ThemeDir();
/// The file of theme `id` in `dir` (ThemeDir() unless given).
std::string ThemeFile(std::string_view id, const std::string& dir = ThemeDir());
/// Every theme id in `dir`, sorted.
std::vector<std::string> ThemeIds(const std::string& dir = ThemeDir());

/// Reads one theme file; throws DataError naming the file and the JSON path of a bad value. The
/// record is kept while the file stays unchanged (data/data_cache.h).
std::shared_ptr<const ThemeData> SharedThemeData(const std::string& path);

}  // namespace stilts
