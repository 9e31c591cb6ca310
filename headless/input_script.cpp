/*
 * Turns a script's text into a time-ordered list of finger events. LoadInputScript reads the file
 * and hands its text to ParseInputScript, which stops at the first bad line. Read failures and bad
 * lines both leave as InputScriptError, so a caller has one type to catch.
 */
#include "headless/input_script.h"

#include <cmath>
#include <sstream>

#include "data/data_node.h"
#include "data/limits.h"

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
    // Throws every time, so parsing never goes on past a call to it. The line number counts blank
    // and comment lines too.
    auto fail = [&](const std::string& why) {
      throw InputScriptError(name + ":" + std::to_string(number) + ": " + why);
    };
    auto quote = [](const std::string& token) {
      // Appended, not "'" + ...: GCC 12 warns falsely about that at -O3.
      std::string quoted = "'";
      quoted += Printable(token, limits::kEchoBytes);
      quoted += "'";
      return quoted;
    };
    double seconds;
    size_t used = 0;
    try {
      seconds = std::stod(when, &used);
    } catch (...) {
      fail("expected '<seconds> down' or '<seconds> up', got " + quote(when));
    }
    // stod accepts a leading number and ignores the rest: "1.5s" uses 3 of 4 characters and is
    // refused here. It also reads "inf" and "nan", hence the finite check.
    if (used != when.size() || !std::isfinite(seconds) || seconds < 0)
      fail(quote(when) + " is not a time in seconds");
    if (!(fields >> what) || (what != "down" && what != "up"))
      fail("expected 'down' or 'up' after the time");
    if (fields >> extra) fail("unexpected " + quote(extra) + " after '" + what + "'");
    // Equal times are allowed and keep their file order.
    if (!events.empty() && seconds < events.back().seconds) fail("events must not go back in time");
    if (events.size() >= limits::kScriptEvents)
      fail("more than " + std::to_string(limits::kScriptEvents) + " events");
    events.push_back({seconds, what == "down"});
  }
  return events;
}

std::vector<FingerEvent> LoadInputScript(const std::string& path) {
  std::string text;
  try {
    text = ReadSmallFile(path, limits::kFileBytes, "the input script");
  } catch (const DataError& e) {
    throw InputScriptError(e.what());
  }
  return ParseInputScript(text, Printable(path, 200));
}

}  // namespace stilts
