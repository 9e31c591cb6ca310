// The skins dressing a racer: they sit on the race, so the layer check must accept it.
#pragma once
#include "race/race_skins.h"
#include "race/racer.h"
