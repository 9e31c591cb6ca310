#pragma once

#include "app/options.h"

namespace stilts {

/// `stilts sim`: runs the balancing simulator and prints its report.
int RunSimCommand(const Options& options);

}  // namespace stilts
