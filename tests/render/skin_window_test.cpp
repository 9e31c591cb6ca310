// A different worn skin shows on the player's racer in the real window.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

struct Counts {
  int orange = 0, blue = 0;
};

// Renders the start screen with this saved progress and counts the body colours of the classic
// (orange) and ocean (blue) skins where the player's racer stands.
Counts RacerColours(const fs::path& dir, const std::string& name, int wornSkin) {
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
                    " --data-dir " + data.string() + " > " + (dir / (name + ".log")).string() +
                    " 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  Counts c;
  if (!rgb) return c;
  for (int y = static_cast<int>(0.42f * h); y < static_cast<int>(0.56f * h); ++y)
    // The chase camera frames the player left of centre, the bots beside it.
    for (int x = static_cast<int>(0.22f * w); x < static_cast<int>(0.40f * w); ++x) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      c.orange += p[0] > 170 && p[1] > 50 && p[1] < 150 && p[2] < 60;
      c.blue += p[2] > 150 && p[0] < 90 && p[2] > p[1] + 30;
    }
  stbi_image_free(rgb);
  return c;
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
