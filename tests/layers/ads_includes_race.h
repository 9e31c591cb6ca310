// The ad service reaching into the race it serves: rejected (it grants through ads/award.h).
#pragma once
#include "race/game_manager.h"
