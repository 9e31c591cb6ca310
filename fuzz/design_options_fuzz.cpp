// The options of `stilts tune` and `stilts generate`, one per line of the input. Whatever is
// accepted is inside its bounds, so no run can grow without limit or race an empty band; what is
// refused is one line naming the option.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/design_command.h"
#include "data/limits.h"
#include "fuzz/fuzz.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool Within(const stilts::Range& r, double lo, double hi) {
  return std::isfinite(r.lo) && std::isfinite(r.hi) && lo <= r.lo && r.lo < r.hi && r.hi <= hi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stilts;
  std::vector<std::string> args;
  std::istringstream in(fuzz::Text(data, size));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  DesignArgs d;
  std::string error;
  if (!ParseDesignArgs(args, d, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos && error[0] == '-');
    return 0;
  }
  const TuneOptions& t = d.tune;
  Require(!t.targets.empty());
  for (const Target& target : t.targets) {
    Require(Within(target.band.win, 0, 1));
    if (target.band.winOnly) continue;
    Require(Within(target.band.seconds, 0, limits::kRaceSeconds));
    Require(target.band.botMax >= 0 && target.band.botMax <= 1);
  }
  Require(t.batch >= 1 && t.batch <= t.maxRaces && t.maxRaces <= limits::kTuneRaces);
  Require(t.confirmRaces >= 1 && t.confirmRaces <= limits::kTuneRaces);
  Require(t.budget >= 1 && t.budget <= limits::kTuneBudget);
  Require(t.bench.threads >= 1 && t.bench.threads <= limits::kSimThreads);
  // The least budget of a run over every level fits a long without overflow.
  Require(MinimumBudget(t, static_cast<int>(limits::kLevels)) > 0);
  return 0;
}
