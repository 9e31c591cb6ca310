// Touch input: a finger-down notification that tells whether the finger started over a UI
// element, and a per-frame test of whether the primary pointer went down or up.
//
// An InputSource (window events, a headless script, the autopilot) calls Press/Release during
// step 1 of the frame. A press first notifies the finger-down listeners and then lets the UI
// handle it (arming a button, selecting or deselecting a field), so a listener sees the selection
// as it was when the finger came down.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"

namespace stilts {

struct Finger {
  int index = 0;
  Vec2 screenPosition;  // canvas units
  bool startedOverGui = false;
};

class TouchInput {
 public:
  using FingerDown = std::function<void(const Finger&)>;

  explicit TouchInput(World& world) : world_(&world) {}

  /// Listeners live as long as the world; nothing unsubscribes.
  void AddFingerDownListener(FingerDown l) { fingerDown_.push_back(std::move(l)); }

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
  bool GetPrimaryDown() const { return downThisFrame_; }
  bool GetPrimaryUp() const { return upThisFrame_; }
  bool IsPrimaryHeld() const { return held_; }
  Vec2 primaryPosition() const { return position_; }

  // Driven by the input source.
  void BeginFrame() { downThisFrame_ = upThisFrame_ = false; }
  void Press(Vec2 canvasPoint);
  void Release(Vec2 canvasPoint);
  void Move(Vec2 canvasPoint) { position_ = canvasPoint; }

 private:
  World* world_;
  std::vector<FingerDown> fingerDown_;
  std::vector<AppEventListener> appEvents_;
  bool downThisFrame_ = false;
  bool upThisFrame_ = false;
  bool held_ = false;
  Vec2 position_;
};

}  // namespace stilts
