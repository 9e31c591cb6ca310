// A contract header using the store's library: rejected.
#pragma once
#include <sqlite3.h>
