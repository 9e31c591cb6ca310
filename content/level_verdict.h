// The live verdict's line on the race screen, under the level's title: the figures of the last
// save in white, then "IN BAND" in green or the figures out of the band in red. It follows the
// scene: a race scene built anew gets the line again.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class VerdictLine {
 public:
  /// A verdict: its line and the figures outside the band (none: in band).
  void Show(World& world, const std::string& line, const std::vector<std::string>& outside);
  /// Races are running for a save: the old line stays, marked as being raced again.
  void ShowPending(World& world);
  /// Call after every frame: puts the line back into a scene built since.
  void AfterFrame(World& world);

 private:
  void Build(World& world);
  void Apply();

  std::string line_ = "RACING THE LEVEL...", tail_;
  bool red_ = false;
  bool shown_ = false;
  const void* builtIn_ = nullptr;  // the race manager the line was built beside
  Ref<UiText> figures_, verdict_;
};

}  // namespace stilts
