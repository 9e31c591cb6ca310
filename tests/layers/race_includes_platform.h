// A game header that keeps to the contracts: the layer check must accept it.
#pragma once
#include <vector>
#include "platform/engine.h"
#include "race/game_manager.h"
