// Level templates: builds a "Level"-tagged copy of a level data record each time one is
// instantiated.
#pragma once

#include <memory>

#include "data/level_data.h"
#include "platform/engine.h"

namespace stilts {

/// A template that builds a fresh copy of the level each time it is instantiated; copies of the
/// template share the record.
Template MakeLevelTemplate(std::shared_ptr<const LevelData> level);

}  // namespace stilts
