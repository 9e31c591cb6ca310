// A different worn skin shows on the player's racer in the real window, and the skin panel's
// icons picture the skins' own racer models.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

struct Counts {
  int orange = 0, blue = 0;
};

// Renders the start screen with this saved progress and counts the body colours of the classic
// (orange) and ocean (blue) skins where the player's racer stands.
// Runs the game in a window with this saved progress (`extra` options added) and loads the last
// frame; empty when it could not be read.
struct Frame {
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

Frame Shoot(const fs::path& dir, const std::string& name, int wornSkin, const std::string& extra) {
  fs::path data = dir / name;
  {
    stilts::Log log;
    auto store = stilts::OpenSettingsStore(data.string(), &log);
    store->SetInt("Skin_0", 1);
    store->SetInt("Skin_" + std::to_string(wornSkin), 1);
    store->SetInt("Selected_Skin", wornSkin);
    store->Save();
  }
  fs::path png = dir / (name + ".png");
  std::string cmd = "LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 1280x1280x24' " +
                    std::string(STILTS_BINARY) + " --frames 150 --screenshot " + png.string() +
                    " --data-dir " + data.string() + " " + extra + " > " +
                    (dir / (name + ".log")).string() + " 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  Frame f;
  int channels = 0;
  unsigned char* rgb = stbi_load(png.c_str(), &f.w, &f.h, &channels, 3);
  if (!rgb) return f;
  f.rgb.assign(rgb, rgb + static_cast<size_t>(f.w) * f.h * 3);
  stbi_image_free(rgb);
  return f;
}

bool Orange(const unsigned char* p) {
  return p[0] > 170 && p[1] > 50 && p[1] < 150 && p[2] < 60;
}
bool Blue(const unsigned char* p) {
  return p[2] > 150 && p[0] < 90 && p[2] > p[1] + 30;
}

// Counts the body colours of the classic (orange) and ocean (blue) skins in a share of the frame.
Counts Colours(const Frame& f, float x0, float x1, float y0, float y1) {
  Counts c;
  for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y)
    for (int x = static_cast<int>(x0 * f.w); x < static_cast<int>(x1 * f.w); ++x) {
      c.orange += Orange(f.at(x, y));
      c.blue += Blue(f.at(x, y));
    }
  return c;
}

// The start screen with this saved progress: the colours where the player's racer stands.
Counts RacerColours(const fs::path& dir, const std::string& name, int wornSkin) {
  // Before the start the camera frames the field, the player's racer in its left lane.
  Frame f = Shoot(dir, name, wornSkin, "");
  return f.rgb.empty() ? Counts{} : Colours(f, 0.12f, 0.27f, 0.43f, 0.56f);
}

TEST(SkinWindow, WearingAnotherSkinRecoloursThePlayersRacer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
  char tmpl[] = "/tmp/stilts-skin-window-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  Counts classic = RacerColours(dir, "classic", 0);
  Counts ocean = RacerColours(dir, "ocean", 1);
  EXPECT_GT(classic.orange, 300);
  EXPECT_LT(classic.blue, 30);
  EXPECT_GT(ocean.blue, 300);
  EXPECT_LT(ocean.orange, classic.orange / 10);
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(SkinWindow, PanelIconsPictureEachSkinsOwnModel) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
  char tmpl[] = "/tmp/stilts-skin-icons-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  // Classic and Ocean are claimed, so they lead the panel: Classic's icon on the first button,
  // Ocean's on the second (canvas x 14..94 and 122..202, y 305..385 of 540 x 960).
  Frame f = Shoot(dir, "panel", 1, "--open skins");
  ASSERT_FALSE(f.rgb.empty());
  // Inset a little: the button faces around the icons are blue too.
  const float top = 1 - 379.0f / 960, bottom = 1 - 311.0f / 960;
  Counts classic = Colours(f, 20.0f / 540, 88.0f / 540, top, bottom);
  Counts ocean = Colours(f, 128.0f / 540, 196.0f / 540, top, bottom);
  EXPECT_GT(classic.orange, 150);
  EXPECT_LT(classic.blue, 20);
  EXPECT_GT(ocean.blue, 150);
  EXPECT_LT(ocean.orange, 20);
  fs::remove_all(dir);
}

}  // namespace
