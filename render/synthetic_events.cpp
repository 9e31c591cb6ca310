/*
 * Each input function fills a zeroed SDL event with the fields it needs and hands it to Push,
 * which puts it on SDL's own queue. The fields left at zero include the window id. A click, a
 * touch or a drag therefore takes several calls in order, with the release sent separately from
 * the press.
 */
#include "render/synthetic_events.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace stilts::render::synthetic {
namespace {

void Push(SDL_Event& e) {
  SDL_PushEvent(&e);
}

}  // namespace

void MouseButton(bool down, int x, int y, bool fromTouch) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

void MouseMove(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  Push(e);
}

void Finger(FingerPhase phase, float x, float y, int64_t fingerId) {
  SDL_Event e{};
  e.type = phase == FingerPhase::Down   ? SDL_FINGERDOWN
           : phase == FingerPhase::Move ? SDL_FINGERMOTION
                                        : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = fingerId;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
  Push(e);
}

void Text(std::string_view utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // One byte is held back for the terminator, and longer text is cut. The loop keeps the cut off
  // the middle of a character: with 31 bytes allowed and a three-byte character starting at byte
  // 30, n steps back to 30.
  size_t n = std::min(utf8.size(), sizeof e.text.text - 1);
  while (n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(e.text.text, utf8.data(), n);
  Push(e);
}

void Press(Key key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key == Key::Backspace ? SDLK_BACKSPACE
                     : key == Key::Return  ? SDLK_RETURN
                                           : SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  Push(e);
}

void Flush() {
  // Pumping first moves waiting system input into the queue, so the flush drops that too.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace stilts::render::synthetic
