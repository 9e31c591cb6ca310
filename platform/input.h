// Touch input: one summary of the primary pointer per frame, with whether the UI took the press.
//
// An InputSource (window events, a headless script, the autopilot) calls Press/Release during
// step 1 of the frame. A press is first judged for the UI, the selection as it was when the finger
// came down, and then handed to the UI (arming a button, selecting or deselecting a field). When
// polling ends the frame's summary is fixed: the touch readers get it before any physics step,
// and it is what GetPrimaryDown/Up answer for the rest of the frame. A press made between frames
// counts in the next one.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace stilts {

/// The primary pointer in one frame.
struct TouchSummary {
  bool pressed = false;   // went down in this frame
  bool released = false;  // went up in this frame
  bool held = false;      // down when polling ended
  /// The UI took this frame's press: it began over a UI element, or a field held the selection
  /// (the press only closes the keyboard). The game leaves such a press to the UI.
  bool uiTookPress = false;
  Vec2 position;  // canvas units
};

class TouchInput {
 public:
  using TouchReader = std::function<void(const TouchSummary&)>;

  explicit TouchInput(World& world) : world_(&world) {}

  /// Called with the frame's summary when it holds a press, once polling ends. Readers live as
  /// long as the world; nothing unsubscribes.
  void AddPressReader(TouchReader r) { readers_.push_back(std::move(r)); }
  /// This frame's summary (fixed when polling ended).
  const TouchSummary& summary() const { return frame_; }

  /// What the system says beside touches: the back key (Escape on a desktop) and the window
  /// losing the focus (a call, the home button). Headless runs never raise them.
  enum class AppEvent { Back, FocusLost };
  /// Returns true when it handled the event.
  using AppEventListener = std::function<bool(AppEvent)>;
  void AddAppEventListener(AppEventListener l) { appEvents_.push_back(std::move(l)); }
  /// Tells every listener; true when one of them handled it (the window quits on an unhandled
  /// back key).
  bool RaiseAppEvent(AppEvent e) {
    bool handled = false;
    for (auto& l : appEvents_) handled = l(e) || handled;
    return handled;
  }

  /// The primary pointer (first touch or left mouse button) went down / up in this frame.
  bool GetPrimaryDown() const { return frame_.pressed; }
  bool GetPrimaryUp() const { return frame_.released; }
  /// Down now (also while polling).
  bool IsPrimaryHeld() const { return held_; }
  Vec2 primaryPosition() const { return position_; }

  // Driven by the input source.
  void Press(Vec2 canvasPoint);
  void Release(Vec2 canvasPoint);
  void Move(Vec2 canvasPoint) { position_ = canvasPoint; }
  /// World::Frame around the input source's poll: EndPoll fixes the frame's summary and hands
  /// a press to the readers.
  void BeginPoll() { polling_ = true; }
  void EndPoll();

 private:
  World* world_;
  std::vector<TouchReader> readers_;
  std::vector<AppEventListener> appEvents_;
  TouchSummary pending_;  // since polling last ended
  TouchSummary frame_;
  bool held_ = false;
  bool polling_ = false;
  Vec2 position_;
};

}  // namespace stilts
