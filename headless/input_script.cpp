#include "headless/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace stilts {

std::vector<FingerEvent> ParseInputScript(const std::string& text, const std::string& name) {
  std::vector<FingerEvent> events;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string when, what, extra;
    if (!(fields >> when)) continue;  // blank or comment only
    auto fail = [&](const std::string& why) {
      throw InputScriptError(name + ":" + std::to_string(number) + ": " + why);
    };
    double seconds;
    size_t used = 0;
    try {
      seconds = std::stod(when, &used);
    } catch (...) {
      fail("expected '<seconds> down' or '<seconds> up', got '" + when + "'");
    }
    if (used != when.size() || !std::isfinite(seconds) || seconds < 0)
      fail("'" + when + "' is not a time in seconds");
    if (!(fields >> what) || (what != "down" && what != "up"))
      fail("expected 'down' or 'up' after the time");
    if (fields >> extra) fail("unexpected '" + extra + "' after '" + what + "'");
    if (!events.empty() && seconds < events.back().seconds) fail("events must not go back in time");
    events.push_back({seconds, what == "down"});
  }
  return events;
}

std::vector<FingerEvent> LoadInputScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw InputScriptError(path + ": cannot read the input script");
  std::stringstream s;
  s << in.rdbuf();
  return ParseInputScript(s.str(), path);
}

}  // namespace stilts
