/*
 * Connects the finished scene to its visual feedback: coin counting, upgrade button looks, label
 * spacing, particles, view effects, speed lines and bursts. The effect objects are created first,
 * then one FeedbackDirector receives pointers to them along with the race, the player and the
 * chests. It copies what the other builders left in the scene parts, so it has to run after them;
 * anything they set later would be missed here.
 */
#include "content/juice/feedback.h"
#include "content/juice/pop.h"
#include "content/juice/speed_lines.h"
#include "content/juice/ui_burst.h"
#include "content/juice/view_fx.h"
#include "content/particles.h"
#include "content/presentation.h"
#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "progression/chests.h"
#include "progression/upgrades_menu.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "race/race_state.h"

namespace stilts {

void BuildPresentation(SceneParts& s) {
  World& w = s.w;
  GameObject& root = w.CreateObject("Presentation");
  root.AddComponentWith<CoinCounter>([&](CoinCounter& c) { c.text = s.hud.coinShown; });
  root.AddComponentWith<UpgradeButtonLook>([&](UpgradeButtonLook& l) {
    l.menu = s.upgrades.menu;
    l.speedBuy = s.upgrades.speedBuy;
    l.scaleBuy = s.upgrades.scaleBuy;
  });
  // After the racers' labels, so it sees where they stand this frame.
  root.AddComponentWith<LabelDeclutter>([&](LabelDeclutter& d) {
    // The label's present colour is stored beside it, with white standing in when a racer has no
    // text.
    for (const RacerLabel& l : s.labels)
      d.labels.push_back({l.text, l.racer, l.text ? l.text->color : Color::White(), l.player});
  });
  // A scene without a camera passes null on to the view effects and the speed lines.
  Camera* camera = s.camera ? s.camera->GetComponent<Camera>() : nullptr;
  auto& particles = w.CreateObject("Particles").AddComponent<ParticleSystem>();
  auto& view = root.AddComponentWith<ViewFx>([&](ViewFx& v) { v.camera = camera; });
  auto& lines = w.CreateObject("SpeedLines").AddComponentWith<SpeedLines>([&](SpeedLines& l) {
    l.camera = camera;
  });
  auto& burst = w.CreateObject("UiBurst").AddComponent<UiBurst>();
  // Both pops stay null when their text was not built, and the director is given that null.
  Pop* counterPop = nullptr;
  if (s.hud.coinShown) counterPop = &s.hud.coinShown->gameObject().AddComponent<Pop>();
  Pop* multiplierPop = nullptr;
  if (s.coinPopup.multiplier)
    multiplierPop = &s.coinPopup.multiplier->gameObject().AddComponentWith<Pop>([](Pop& p) {
      p.peak = 1.6f;
      p.seconds = 0.5f;
    });
  root.AddComponentWith<FeedbackDirector>([&](FeedbackDirector& f) {
    f.race = s.race;
    f.player = s.player;
    f.particles = &particles;
    f.view = &view;
    f.speedLines = &lines;
    f.uiBurst = &burst;
    f.coinCounterPop = counterPop;
    f.multiplierPop = multiplierPop;
    // The chests are read back from the room through the race manager. A missing room leaves the
    // list empty, and an entry without a live object or a ChestScript is skipped.
    if (auto* room = s.gm->chestMenu ? s.gm->chestMenu->GetComponent<ChestsScript>() : nullptr)
      for (const Ref<GameObject>& c : room->chests)
        if (auto* chest = c ? c->GetComponent<ChestScript>() : nullptr) f.chests.push_back(chest);
  });
}

}  // namespace stilts
