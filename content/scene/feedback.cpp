#include "content/particles.h"
#include "content/presentation.h"
#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "progression/upgrades_menu.h"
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
    for (const RacerLabel& l : s.labels)
      d.labels.push_back({l.text, l.racer, l.text ? l.text->color : Color::White(), l.player});
  });
  Camera* camera = s.camera ? s.camera->GetComponent<Camera>() : nullptr;
  auto& particles = w.CreateObject("Particles").AddComponent<ParticleSystem>();
  root.AddComponentWith<FeedbackDirector>([&](FeedbackDirector& f) {
    f.race = s.race;
    f.player = s.player;
    f.particles = &particles;
    f.camera = camera;
  });
}

}  // namespace stilts
