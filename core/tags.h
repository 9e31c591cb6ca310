// The tags the game tests on every contact, zone entry and ray hit, interned once so that each
// test compares two numbers.
#pragma once

#include "platform/engine.h"

namespace stilts::tags {

inline const Tag kUpperObstacle{"upperObstacle"};
inline const Tag kFinishCube{"FinishCube"};
inline const Tag kMoney{"Money"};
inline const Tag kPlayer{"Player"};
inline const Tag kBot{"Bot"};

}  // namespace stilts::tags
