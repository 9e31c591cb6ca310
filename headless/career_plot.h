// The career's curve as a self-contained SVG: coins over the races, the upgrade levels, and the
// win rate, one panel each over a shared race axis.
#pragma once

#include <string>

#include "headless/career.h"

namespace stilts {

std::string CareerPlotSvg(const CareerReport& report);

}  // namespace stilts
