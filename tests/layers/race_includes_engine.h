// A game header reaching into the engine's internals: the layer check must reject it.
#pragma once
#include "engine/physics_world.h"
#include "platform/engine.h"
