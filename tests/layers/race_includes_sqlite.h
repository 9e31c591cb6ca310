// A game header using the store's library directly: the layer check must reject it.
#pragma once
#include <sqlite3.h>
