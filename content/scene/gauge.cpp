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
  // The whole dial is drawn: the needle's swing as a faint fan, the perfect band over it and the
  // needle with its hub, all below the words, which keep clear of them.
  ui.Text("GaugeHint", &gauge.transform(), kTop, {0, -22}, {300, 30}, "TAP TO START", 26);
  constexpr Vec2 kPivot{0.42f, 0.1f};
  constexpr float kRadius = 92;
  auto spoke = [&](const char* name, float angle, Vec2 size, Color color) -> GameObject& {
    GameObject& bar = ui.Panel(name, &gauge.transform(), kPivot, {}, size, color);
    bar.GetComponent<UiRect>()->raycastTarget = false;
    bar.GetComponent<UiRect>()->pivot = {0.5f, 0.0f};
    bar.GetComponent<UiImage>()->rounding = 0;
    bar.transform().SetLocalEulerAngles({0, 0, angle});
    return bar;
  };
  const float swingEnd = SpeedPointer::kSwingStart + s.tuning.gaugeMaxAngle;
  for (float a = SpeedPointer::kSwingStart; a <= swingEnd + 0.01f; a += 2.5f)
    spoke("Swing", a, {10, kRadius}, {0.85f, 0.9f, 1.0f, 0.22f});
  for (float a = SpeedPointer::kPerfectMin; a <= SpeedPointer::kPerfectMax + 0.01f; a += 2.5f)
    spoke("PerfectBand", a, {10, kRadius}, {0.3f, 0.9f, 0.4f, 0.8f});
  GameObject& needle = spoke("Needle", 0, {8, kRadius + 6}, UiStyle::kOrange);
  needle.GetComponent<UiImage>()->rounding = 3;
  GameObject& hub =
      ui.Panel("NeedleHub", &gauge.transform(), kPivot, {}, {20, 20}, UiStyle::kOrange);
  hub.GetComponent<UiRect>()->raycastTarget = false;
  hub.GetComponent<UiImage>()->rounding = 10;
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
