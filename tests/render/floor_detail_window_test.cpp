// A chequered floor right under the camera, as a tall phone shows the track in its lower third:
// a square there spans many pixels, and the tiles it is laid in must still show. Needs a display
// (CI runs it under Xvfb) and skips without one.
#include <gtest/gtest.h>

#include <string>

#include "platform/render.h"
#include "render/image.h"
#include "render/window.h"

namespace stilts::render {
namespace {

// The detail share of a floor chequered in `checker`-wide squares, seen from `height` above.
double FloorDetail(float checker, float height) {
  World world;
  GameObject& cam = world.CreateObject("Camera");
  cam.AddComponent<Camera>();
  cam.transform().SetPosition({0.3f, height, 0.2f});
  cam.transform().LookAt({0.3f, 0, 0.5f});
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetLocalPosition({0, -0.5f, 0});
  floor.transform().SetLocalScale({40, 1, 40});
  floor.AddComponent<MeshFilter>().mesh.name = "box";
  Material& m = floor.AddComponent<MeshRenderer>().materials[0];
  m.color = {0.47f, 0.78f, 0.42f, 1};
  m.checker = checker;
  m.checkerShade = 0.72f;

  WindowOptions o;
  o.width = o.height = 240;
  o.vsync = false;
  o.title = "stilts test";
  Window win(o);
  world.SetInputSource(&win);
  world.SetFrameRenderer(&win);
  for (int i = 0; i < 2; ++i) world.Frame(1.0f / 60);
  Image frame;
  EXPECT_TRUE(win.ReadFrame(frame));
  return DetailShare(frame, 0);
}

TEST(FloorDetail, SquaresThatFillTheViewShowTheSeamsOfTheirTiles) {
  std::string why;
  if (!DisplayAvailable(&why)) GTEST_SKIP() << "no display: " << why;
  // About 3.5 m of floor across the view: two squares, eight tiles. The squares' own edges
  // alone touch about a third of the 24-pixel tiles.
  const double near = FloorDetail(2.0f, 3);
  EXPECT_GT(near, 0.45) << "the tiles' seams do not show";
  EXPECT_LT(near, 0.9) << "seams so wide they cover the tiles";
  // A plain floor stays plain: the seams belong to the chequer.
  EXPECT_LT(FloorDetail(0, 3), 0.05);
}

}  // namespace
}  // namespace stilts::render
