#include "content/scene/scene_parts.h"
#include "platform/render.h"
#include "race/speed_pointer.h"

namespace stilts {

using namespace layout;

void BuildGauge(SceneParts& s) {
  UiBuilder& ui = s.ui;
  // The needle swings over a dial with its perfect band.
  GameObject& gauge =
      ui.Element("Pointer", &s.hud.root->transform(), kBottom, {0, 170}, {300, 150});
  s.gauge.pointer = &gauge;
  ui.Panel("Dial", &gauge.transform(), kCenter, {}, {300, 150}, UiStyle::kPanel)
      .GetComponent<UiRect>()
      ->raycastTarget = false;
  ui.Text("GaugeHint", &gauge.transform(), kTop, {0, -20}, {300, 30}, "TAP TO START", 26);
  // The perfect band, drawn as a fan of thin bars behind the needle.
  for (float a = SpeedPointer::kPerfectMin; a <= SpeedPointer::kPerfectMax + 0.01f; a += 2.5f) {
    GameObject& bar = ui.Panel("PerfectBand", &gauge.transform(), {0.5f, 0.1f}, {}, {10, 112},
                               {0.3f, 0.9f, 0.4f, 0.55f});
    bar.GetComponent<UiRect>()->raycastTarget = false;
    bar.GetComponent<UiRect>()->pivot = {0.5f, 0.0f};
    bar.GetComponent<UiImage>()->rounding = 0;
    bar.transform().SetLocalEulerAngles({0, 0, a});
  }
  GameObject& needle =
      ui.Panel("Needle", &gauge.transform(), {0.5f, 0.1f}, {}, {8, 120}, UiStyle::kOrange);
  needle.GetComponent<UiRect>()->raycastTarget = false;
  needle.GetComponent<UiRect>()->pivot = {0.5f, 0.0f};
  needle.AddComponentWith<SpeedPointer>([&](SpeedPointer& p) {
    p.speed = s.tuning.gaugeSpeed;
    p.maxAngle = s.tuning.gaugeMaxAngle;
  });
  // Over the track ahead of the racers, where the player looks as the race starts.
  UiText& perfect = ui.Text("PerfectText", &s.hud.root->transform(), {0.5f, 0.615f}, {}, {420, 80},
                            "PERFECT START!", 48, UiStyle::kGold);
  perfect.gameObject().transform().SetLocalScale({0, 0, 1});
  perfect.gameObject().AddComponent<Animation>().clips.push_back(
      {"Pop", 1.2f, {1, 1, 1}, {1.3f, 1.3f, 1}, {}, 0, false, true, true});  // hidden at rest
  s.gauge.perfectText = &perfect;
}

}  // namespace stilts
