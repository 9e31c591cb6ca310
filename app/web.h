// The browser build's entry: the game in the page's canvas, on the browser's animation frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stilts {

struct WebOptions {
  uint64_t seed = 1;
  bool autoplay = false;     // the autopilot plays races and presses the menus (page tests)
  bool menusByHand = false;  // with autoplay: the page presses the menus after the line
  bool verbose = false;
  std::string open;  // a screen to open once the first race is ready (see OpenScreen)
};

/// Reads the page's arguments (from its URL query): --seed N, --autoplay, --menus-by-hand,
/// --verbose. Unknown
/// arguments are ignored: a shared link may carry anything.
WebOptions ParseWebArguments(const std::vector<std::string>& args, uint64_t defaultSeed);

/// Sets the game up and hands the loop to the browser. Returns only on a failure to start
/// (non-zero); otherwise the page keeps running it.
int RunWeb(const WebOptions& options);

}  // namespace stilts
