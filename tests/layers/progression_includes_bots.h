// The upgrades reaching into the bots' driving: rejected (both sit on the race, side by side).
#pragma once
#include "bots/bot_ai.h"
