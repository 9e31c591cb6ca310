// A game header reaching up into the scene assembly: rejected.
#pragma once
#include "content/presentation.h"
