#include "content/scene/scene_parts.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "race/game_manager.h"

namespace stilts {

// Blocks whose height is their multiplier, climbing away from the finish line.
void BuildStairs(SceneParts& s) {
  World& w = s.w;
  const Tuning& t = s.tuning;
  GameObject& cubes = w.CreateObject("FinishCubes");
  for (int i = 0; i < t.stairCount; ++i) {
    float m = t.stairFirst + t.stairStep * static_cast<float>(i);
    GameObject& block = w.CreateObject("FinishCube" + std::to_string(i), &cubes.transform());
    block.SetTag("FinishCube");
    block.transform().SetLocalPosition(
        {0, m / 2, t.stairOffset + t.stairDepth * (static_cast<float>(i) + 0.5f)});
    block.transform().SetLocalScale({t.trackWidth, m, t.stairDepth});
    block.AddComponent<BoxCollider>();
    block.AddComponent<MeshFilter>().mesh = {"box"};
    float hue = static_cast<float>(i) / static_cast<float>(t.stairCount);
    block.AddComponent<MeshRenderer>().materials = {
        Material{"stair", {0.95f - 0.5f * hue, 0.35f + 0.4f * hue, 0.3f + 0.6f * hue, 1}, ""}};
  }
  GameObject& marker = w.CreateObject("MaxStairsLimit", &cubes.transform());
  marker.transform().SetLocalPosition(
      {0, 0, t.stairOffset + t.stairDepth * static_cast<float>(t.stairCount) + 2});
  s.gm->finishCubes = cubes;
  s.gm->MaxStairsLimitObject = &marker;
}

}  // namespace stilts
