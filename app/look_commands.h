// Commands that look at the game's frames: `stilts detail` measures how much of a screenshot
// shows detail, and `stilts gallery` renders a race frame of every shipped level into one sheet.
#pragma once

#include <string>
#include <vector>

namespace stilts {

/// `stilts detail [--from SHARE] PNG...` (arguments after "detail"); the exit code.
int RunDetailCommand(const std::vector<std::string>& args);
/// `stilts gallery [--out FILE] [--size WxH] [--seconds S] [--columns N]`; the exit code.
int RunGalleryCommand(const std::vector<std::string>& args);

}  // namespace stilts
