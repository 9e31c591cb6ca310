/*
 * Builds three overlays on the HUD, a large prompt, a note at the gauge and a full-screen flash,
 * and hands them with the race and the player to one WallCoach. They start hidden and let touches
 * through, so they can't swallow the input the race needs. The HUD, race and player must be set
 * before this runs.
 */
#include "content/scene/scene_parts.h"
#include "content/wall_coach.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

using namespace layout;

void BuildCoach(SceneParts& s) {
  UiBuilder& ui = s.ui;
  Transform& hud = s.hud.root->transform();
  GameObject& prompt =
      ui.Panel("LetGoPrompt", &hud, kCenter, {0, 60}, {380, 120}, {0.05f, 0.07f, 0.12f, 0.85f});
  prompt.GetComponent<UiRect>()->raycastTarget = false;  // the lift must reach the race
  ui.Text("LetGoText", &prompt.transform(), kCenter, {}, {360, 100}, WallCoach::kLetGoText, 72,
          UiStyle::kGold);
  prompt.SetActive(false);
  // Under the gauge, where nothing else is before the start.
  GameObject& note =
      ui.Panel("GaugeNote", &hud, kBottom, {0, 52}, {500, 74}, {0.05f, 0.07f, 0.12f, 0.82f});
  note.GetComponent<UiRect>()->raycastTarget = false;
  ui.Text("GaugeNoteText", &note.transform(), kCenter, {}, {480, 66}, WallCoach::kGaugeText, 24);
  note.SetActive(false);
  // It starts fully transparent, and its square corners let it cover the whole 540 by 960 area.
  GameObject& flash = ui.Panel("DuckFlash", &hud, kCenter, {}, {540, 960}, {1, 1, 1, 0});
  flash.GetComponent<UiRect>()->raycastTarget = false;
  flash.GetComponent<UiImage>()->rounding = 0;
  flash.SetActive(false);
  // The coach sits on its own object, so hiding an overlay or the HUD doesn't switch it off.
  s.w.CreateObject("WallCoach").AddComponentWith<WallCoach>([&](WallCoach& c) {
    c.flash = flash.GetComponent<UiImage>();
    c.race = s.race;
    c.player = s.player;
    c.prompt = prompt;
    c.gaugeNote = note;
  });
}

}  // namespace stilts
