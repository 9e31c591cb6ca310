// Presentation behaviours of "SampleScene": they only change how the race looks (layout, labels,
// counters, the camera's lens), never what happens in it. Each reads the game's state
// and writes nothing the game reads; none draws random numbers from the world's generator.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace stilts {

class Camera;
class RaceState;
class PlayerScript;
class UpgradesMenu;

/// Keeps a top-level UI element the size of the canvas (a dim behind a popup) or of the canvas
/// inside the safe area (a HUD whose controls hang from the top and bottom edges).
class ScreenFit : public Behaviour {
 public:
  bool safeArea = true;
  void onActivated() override { Fit(); }
  void onTick() override { Fit(); }
  void Fit();
};

/// The coin counter the player sees: it counts up (or down) to the balance instead of jumping.
class CoinCounter : public Behaviour {
 public:
  Ref<UiText> text;
  void onTick() override;

 private:
  float shown_ = -1;
  int written_ = INT32_MIN;
};

/// Greys out the upgrade buttons the balance cannot pay for. They still answer a press (the menu
/// then says there are not enough coins). The look is this behaviour's alone: it is written again
/// only when a button or what it can buy changes.
class UpgradeButtonLook : public Behaviour {
 public:
  Ref<UpgradesMenu> menu;
  Ref<GameObject> speedBuy, scaleBuy;
  void onTick() override;

 private:
  struct Shown {
    Ref<GameObject> button;
    bool affordable = false;
  };
  static void Look(const Ref<GameObject>& button, bool affordable, Shown& shown);
  Shown speedShown_, scaleShown_;
};

/// Keeps the labels over the racers readable: the player's is placed first and always shows;
/// the bots' follow nearest first, and a label that would cover one already placed or a HUD
/// control is hidden. Far labels fade out. Each label's rectangle is fitted to its text.
class LabelDeclutter : public Behaviour {
 public:
  struct Label {
    Ref<UiText> text;
    Ref<GameObject> racer;
    Color color;
    bool player = false;
  };
  std::vector<Label> labels;
  /// Beyond this distance from the camera a bot's labels have faded out.
  float fadeFrom = 22, fadeTo = 34;

  LabelDeclutter() { SetTickingOnlyWhenDrawn(true); }

  void onTick() override;
  /// The rectangle a one-line text takes, as the window draws it (a little generous).
  static Vec2 TextSize(const UiText& t);

 private:
  Ref<Camera> camera_;
  std::vector<UiRect*> elements_;
  std::vector<Rect> taken_;
  std::vector<int> order_;
};

}  // namespace stilts
