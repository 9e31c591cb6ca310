// The race reaching up into the skin manager: rejected (it asks through race/race_skins.h).
#pragma once
#include "skins/skin_manager.h"
