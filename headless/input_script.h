// A scripted finger for headless races: one event per line, "<seconds> down" or "<seconds> up",
// seconds counted from the moment a race is ready; "#" starts a comment.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace stilts {

struct FingerEvent {
  double seconds;
  bool down;
};

class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses a script; throws InputScriptError naming the file (and line) on a missing file or a
/// malformed line. Events must not go back in time.
std::vector<FingerEvent> LoadInputScript(const std::string& path);
std::vector<FingerEvent> ParseInputScript(const std::string& text, const std::string& name);

}  // namespace stilts
