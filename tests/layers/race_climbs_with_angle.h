// A game header climbing out of an allowed folder inside angle brackets: rejected.
#pragma once
#include <race/../sdk/event_log.h>
