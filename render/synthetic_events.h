// Window events made up in code and queued as if the system had sent them: for tests and input
// replay tools, which must not talk to SDL themselves. Positions are window pixels, origin top
// left. Events are handled by the next Window::Poll.
#pragma once

#include <cstdint>
#include <string_view>

namespace stilts::render::synthetic {

/// Left mouse button. `fromTouch` marks it as one SDL makes up from a finger.
void MouseButton(bool down, int x, int y, bool fromTouch = false);
void MouseMove(int x, int y);
enum class FingerPhase { Down, Move, Up };
/// A finger at (x, y) given as shares 0..1 of the window's width and height.
void Finger(FingerPhase phase, float x, float y, int64_t fingerId = 1);
/// Typed text (UTF-8), as the text input system delivers it.
void Text(std::string_view utf8);
enum class Key { Backspace, Return, Escape };
void Press(Key key);
/// Drops every queued event.
void Flush();

}  // namespace stilts::render::synthetic
