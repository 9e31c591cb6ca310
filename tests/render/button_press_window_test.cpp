// A button under a finger is drawn pushed in, and springs back once the finger is gone: a
// drawing effect only, the button's rectangle in the UI model stays where it is.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <string>

#include "app/composition.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "race/game_manager.h"
#include "render/window.h"
#include "tests/support/window_fixture.h"

namespace stilts {
namespace {

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

class ButtonPress : public WindowFixture<> {
 protected:
  Shot Take(render::Window& window, const std::string& name) {
    std::string png = (dir / (name + ".png")).string();
    EXPECT_TRUE(window.SaveScreenshot(png));
    Shot s;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &s.w, &s.h, &channels, 3);
    if (data) s.rgb.assign(data, data + static_cast<size_t>(s.w) * s.h * 3);
    stbi_image_free(data);
    return s;
  }
  // Pixels of the strip just inside the button's left and right edges (canvas units = pixels
  // at the default size) that differ between two frames.
  static int EdgeChange(const Shot& a, const Shot& b, const Rect& r) {
    int n = 0;
    for (int y = static_cast<int>(a.h - (r.y + r.h * 0.7f)); y < a.h - (r.y + r.h * 0.4f); ++y)
      for (float x0 : {r.x + 1, r.x + r.w - 4})
        for (int x = static_cast<int>(x0); x < static_cast<int>(x0) + 3; ++x) {
          const unsigned char *p = a.At(x, y), *q = b.At(x, y);
          int d = 0;
          for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p[c] - q[c]));
          n += d > 30;
        }
    return n;
  }
};

TEST_F(ButtonPress, AHeldButtonIsDrawnPushedInAndSpringsBack) {
  World w{WorldConfig{2, false}};
  GameConfig config;
  config.seed = 2;
  config.dataDir = (dir / "data").string();
  SetUpGame(w, config);
  render::WindowOptions wo;
  wo.vsync = false;
  render::Window window(wo);
  w.SetFrameRenderer(&window);
  w.SetInputSource(&window);
  for (int i = 0; i < 600 && !GameManager::Instance(w); ++i) w.Frame(1.0f / 60);
  w.Advance(1.0);  // the start screen's menus have faded in
  GameObject* button = w.FindByName("SpeedUpgrade");
  ASSERT_TRUE(button && button->activeInHierarchy());
  UiRect& rect = *button->GetComponent<UiRect>();
  const Rect before = rect.CanvasRect();
  Shot rest = Take(window, "rest");
  ASSERT_EQ(rest.w, 540);

  Vec2 centre{before.x + before.w / 2, before.y + before.h / 2};
  w.input().Press(centre);
  w.Frame(1.0f / 60);
  Shot pushed = Take(window, "pushed");
  EXPECT_GT(EdgeChange(rest, pushed, before), 20) << "the face draws inside its edges";
  Rect held = rect.CanvasRect();
  EXPECT_EQ(held.x, before.x);
  EXPECT_EQ(held.w, before.w) << "the UI model's rectangle stays as it was";

  // Let go away from the button, so nothing is bought: the face springs back.
  w.input().Move({270, 500});
  w.input().Release({270, 500});
  w.Advance(0.5);
  Shot back = Take(window, "back");
  EXPECT_LT(EdgeChange(rest, back, before), 4);
}

}  // namespace
}  // namespace stilts
