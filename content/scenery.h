// The world around the track: land or water far below, islands and cliffs beside it, the theme's
// props on them, supports under the track, clouds and far silhouettes. Laid out from the level
// and its theme with a generator seeded from the level alone, so a level looks the same on every
// run, and drawn as instanced fields with no colliders. Nothing stands in the racers' corridor.
// Only a drawn world builds it: a headless race has none.
#pragma once

#include <memory>

#include "data/level_data.h"
#include "data/theme_data.h"
#include "platform/engine.h"

namespace stilts {

/// Half the width of the space kept free around the track, from its centre line: the track's
/// half width and a racer's reach beyond it.
inline constexpr float kSceneryClearX = 8.5f;

/// Adds the scenery under `parent` (the level's root); does nothing in a world nobody draws.
void BuildScenery(World& world, Transform& parent, const LevelData& level, const ThemeData& theme);

/// Lays the scenery under its object on the first frame that is drawn: a level may be built in
/// a frame nobody sees (the browser runs several a tick and draws the last), and a headless race
/// never draws one, so it never pays for it.
class SceneryBuilder : public Behaviour {
 public:
  SceneryBuilder() { SetTickingOnlyWhenDrawn(true); }
  std::shared_ptr<const LevelData> level;
  std::shared_ptr<const ThemeData> theme;
  void onTick() override;
};

}  // namespace stilts
