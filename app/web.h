// The browser build's entry: the game in the page's canvas, on the browser's animation frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stilts {

struct WebOptions {
  uint64_t seed = 1;
  bool autoplay = false;  // the autopilot plays races and presses the menus (page tests)
  bool verbose = false;
};

/// Reads the page's arguments (from its URL query): --seed N, --autoplay, --verbose. Unknown
/// arguments are ignored: a shared link may carry anything.
WebOptions ParseWebArguments(const std::vector<std::string>& args, uint64_t defaultSeed);

/// Sets the game up and hands the loop to the browser. Returns only on a failure to start
/// (non-zero); otherwise the page keeps running it.
int RunWeb(const WebOptions& options);

}  // namespace stilts
