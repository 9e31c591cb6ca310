#include <algorithm>
#include <cmath>
#include <string>

#include "content/scene/scene_parts.h"
#include "content/ui_builder.h"
#include "content/world_label.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "race/game_manager.h"

namespace stilts {

// Blocks whose height is their multiplier, climbing away from the finish line, with walls
// between them: a racer launched at the line comes down on one block and stays there, so the
// block it is seen on is the one it is paid for.
void BuildStairs(SceneParts& s) {
  World& w = s.w;
  const Tuning& t = s.tuning;
  GameObject& cubes = w.CreateObject("FinishCubes");
  auto height = [&](int i) { return t.stairFirst + t.stairStep * static_cast<float>(i); };
  for (int i = 0; i < t.stairCount; ++i) {
    float m = height(i);
    GameObject& block = w.CreateObject("FinishCube" + std::to_string(i), &cubes.transform());
    block.SetTag("FinishCube");
    block.transform().SetLocalPosition(
        {0, t.stairBase + m / 2, t.stairOffset + t.stairDepth * (static_cast<float>(i) + 0.5f)});
    block.transform().SetLocalScale({t.trackWidth, m, t.stairDepth});
    block.AddComponent<BoxCollider>();
    block.AddComponent<MeshFilter>().mesh = {"box"};
    float hue = static_cast<float>(i) / static_cast<float>(t.stairCount);
    float shade = i % 2 ? 0.86f : 1.0f;  // alternate steps, so each one reads on its own
    block.AddComponent<MeshRenderer>().materials = {
        Material{"stair",
                 {(0.95f - 0.5f * hue) * shade, (0.35f + 0.4f * hue) * shade,
                  (0.3f + 0.6f * hue) * shade, 1},
                 ""}};
    // A white wall on each step's front edge (a lip where there are no walls), its multiplier
    // over the step.
    const bool wall = t.stairWall > 0 && i > 0;
    const float top = wall ? std::max(m, height(i - 1)) + t.stairWall : m + 0.08f;
    const float thick = wall ? t.stairWallThickness : 0.18f;
    GameObject& lip = w.CreateObject(wall ? "StairWall" : "StairLip", &cubes.transform());
    const float front = t.stairOffset + t.stairDepth * static_cast<float>(i);
    lip.transform().SetLocalPosition(
        {0, t.stairBase + (wall ? top / 2 : m - 0.06f), wall ? front : front + 0.08f});
    lip.transform().SetLocalScale({t.trackWidth + 0.02f, wall ? top : 0.14f, thick});
    lip.AddComponent<MeshFilter>().mesh = {"box"};
    if (wall) lip.AddComponent<BoxCollider>();
    auto& lr = lip.AddComponent<MeshRenderer>();
    lr.materials = {Material{"stairLip", Color::White(), ""}};
    lr.castShadows = false;
    float pays = std::round(m * 100) / 10;  // what the coin popup will show for this step
    std::string label = std::fabs(pays - std::round(pays)) < 0.01f
                            ? std::to_string(static_cast<int>(std::round(pays)))
                            : std::to_string(static_cast<int>(pays)) + "." +
                                  std::to_string(static_cast<int>(std::round(pays * 10)) % 10);
    UiText& text = s.ui.Text("StairLabel" + std::to_string(i), nullptr, {0, 0}, {-1000, -1000},
                             {120, 30}, label + "X", 24, Color::White());
    text.gameObject().GetComponent<UiRect>()->layer = -3;
    // On a dark plate: the steps and their walls are light, and white alone read grey on them.
    text.gameObject().AddComponent<UiImage>().color = UiStyle::kPanel;
    text.gameObject().AddComponentWith<WorldLabel>([&](WorldLabel& l) {
      l.target = &block;
      l.offset = {0, m / 2 + 0.6f, 0};
    });
    s.labels.push_back({&text, &block, false});
  }
  // Side walls along the pit, so a racer that bounces aside stays on the stairs.
  if (t.stairWall > 0) {
    const float top = height(t.stairCount - 1) + t.stairWall;
    const float length = t.stairDepth * static_cast<float>(t.stairCount);
    for (float side : {-1.0f, 1.0f}) {
      GameObject& wall = w.CreateObject("StairSide", &cubes.transform());
      wall.transform().SetLocalPosition({side * (t.trackWidth + t.stairWallThickness) / 2,
                                         t.stairBase + top / 2, t.stairOffset + length / 2});
      wall.transform().SetLocalScale({t.stairWallThickness, top, length});
      wall.AddComponent<BoxCollider>();
      wall.AddComponent<MeshFilter>().mesh = {"box"};
      wall.AddComponent<MeshRenderer>().materials = {Material{"stairLip", Color::White(), ""}};
    }
  }
  GameObject& marker = w.CreateObject("MaxStairsLimit", &cubes.transform());
  marker.transform().SetLocalPosition(
      {0, 0, t.stairOffset + t.stairDepth * static_cast<float>(t.stairCount) + 2});
  s.gm->finishCubes = cubes;
  s.gm->MaxStairsLimitObject = &marker;
}

}  // namespace stilts
