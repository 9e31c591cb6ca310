#include "content/first_race_hint.h"
#include "content/scene/scene_parts.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

using namespace layout;

void BuildHint(SceneParts& s) {
  UiBuilder& ui = s.ui;
  // Low on the screen, under the racers' feet however long their legs: the lesson is read
  // without covering what it teaches.
  GameObject& root =
      ui.Element("FirstRaceHint", &s.hud.root->transform(), kBottom, {0, 62}, {500, 96});
  Transform& rt = root.transform();
  GameObject& pill =
      ui.Panel("HintPanel", &rt, kCenter, {}, {500, 96}, {0.05f, 0.07f, 0.12f, 0.82f});
  pill.GetComponent<UiRect>()->raycastTarget = false;  // touches go through to the race
  UiText& hold =
      ui.Text("HintHold", &pill.transform(), kTop, {35, -28}, {410, 40}, "HOLD TO GROW", 30);
  UiText& release = ui.Text("HintRelease", &pill.transform(), kBottom, {35, 26}, {410, 34},
                            "LET GO TO DUCK UNDER WALLS", 24);
  constexpr Vec2 kLeft{0, 0.5f};
  GameObject& ring = ui.Element("HintRing", &rt, kLeft, {48, -14}, {56, 56});
  auto& ringImage = ring.AddComponent<UiImage>();
  ringImage.sprite = "icon:ring";
  ringImage.color = Color::White();
  GameObject& finger = ui.Element("HintFinger", &rt, kLeft, {52, 4}, {40, 60});
  finger.GetComponent<UiRect>()->pivot = {0.5f, 0.5f};
  auto& fingerImage = finger.AddComponent<UiImage>();
  fingerImage.sprite = "icon:finger";
  fingerImage.color = Color::White();
  root.SetActive(false);
  s.w.CreateObject("HintController").AddComponentWith<FirstRaceHint>([&](FirstRaceHint& h) {
    h.race = s.race;
    h.player = s.player;
    h.root = root;
    h.holdLine = &hold;
    h.releaseLine = &release;
    h.finger = finger;
    h.ring = ring;
    h.panel = pill.GetComponent<UiImage>();
    h.racers = s.racers;
    if (s.gauge.perfectText) h.keepClearOf = {&s.gauge.perfectText->gameObject()};
    // Under the racers' feet, else just under the HUD's top rows.
    h.spots = {{0, 62, 0}, {0, 580, 0}};
  });
}

}  // namespace stilts
