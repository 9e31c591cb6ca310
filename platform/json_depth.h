// Refuses JSON nested deeper than a limit before it reaches a recursive parser (and the
// recursive dump and destructor that follow), so hostile input cannot overflow the stack.
#pragma once

#include <string_view>

namespace stilts {

/// The deepest nesting of objects and arrays in `text` (0 for a scalar), counting only brackets
/// outside strings. Stops counting once `limit` is passed and returns limit + 1.
inline int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return limit + 1;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

}  // namespace stilts
