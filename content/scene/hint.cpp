/*
 * Builds the hold-and-release hint over the HUD: a panel with two lines of text plus a ring and a
 * finger icon, all under one root that starts inactive. A FirstRaceHint receives the root, the
 * lines and the icons along with the race and the player. The HUD, race manager and racers have to
 * be built before it.
 */
#include "content/first_race_hint.h"
#include "content/scene/scene_parts.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

using namespace layout;

void BuildHint(SceneParts& s) {
  UiBuilder& ui = s.ui;
  GameObject& root =
      ui.Element("FirstRaceHint", &s.hud.root->transform(), kBottom, {0, 200}, {460, 250});
  Transform& rt = root.transform();
  GameObject& pill =
      ui.Panel("HintPanel", &rt, kTop, {0, -60}, {440, 112}, {0.05f, 0.07f, 0.12f, 0.82f});
  pill.GetComponent<UiRect>()->raycastTarget = false;  // touches go through to the race
  UiText& hold =
      ui.Text("HintHold", &pill.transform(), kTop, {0, -30}, {420, 40}, "HOLD TO GROW", 32);
  UiText& release = ui.Text("HintRelease", &pill.transform(), kBottom, {0, 30}, {420, 40},
                            "LET GO TO DUCK UNDER WALLS", 26);
  GameObject& ring = ui.Element("HintRing", &rt, kBottom, {0, 100}, {70, 70});
  auto& ringImage = ring.AddComponent<UiImage>();
  ringImage.sprite = "icon:ring";
  ringImage.color = Color::White();
  // Created after the ring, so the finger is drawn on top where they overlap.
  GameObject& finger = ui.Element("HintFinger", &rt, kBottom, {6, 40}, {56, 84});
  finger.GetComponent<UiRect>()->pivot = {0.5f, 0.5f};
  auto& fingerImage = finger.AddComponent<UiImage>();
  fingerImage.sprite = "icon:finger";
  fingerImage.color = Color::White();
  root.SetActive(false);
  // The controller sits outside the hint's root, so deactivating the root leaves the controller's
  // own object active.
  s.w.CreateObject("HintController").AddComponentWith<FirstRaceHint>([&](FirstRaceHint& h) {
    h.race = s.race;
    h.player = s.player;
    h.root = root;
    h.holdLine = &hold;
    h.releaseLine = &release;
    h.finger = finger;
    h.ring = ring;
  });
}

}  // namespace stilts
