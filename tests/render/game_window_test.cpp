// The real game in a real window under Xvfb with Mesa's software renderer: what a player sees.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  struct Px {
    float r, g, b;
  };
  Px At(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  /// Pixels in the rows [y0, y1) x columns [x0, x1) (fractions of the frame) passing `test`.
  template <class F>
  int Count(float x0, float x1, float y0, float y1, F test) const {
    int n = 0;
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) n += test(At(x, y));
    return n;
  }
};

Image Load(const fs::path& p) {
  Image img;
  int channels;
  unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &channels, 3);
  if (!data) return img;
  img.rgb.assign(data, data + static_cast<size_t>(img.w) * img.h * 3);
  stbi_image_free(data);
  return img;
}

class GameWindow : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    char tmpl[] = "/tmp/stilts-window-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  /// Renders `frames` frames of the game and saves the last one.
  Image Shot(const std::string& name, int frames, const std::string& script = {}) {
    fs::path png = dir / (name + ".png");
    std::string input;
    if (!script.empty()) {
      fs::path s = dir / (name + ".txt");
      std::ofstream(s) << script;
      input = " --input " + s.string();
    }
    std::string cmd = "LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 1280x1280x24' " +
                      std::string(STILTS_BINARY) + " --frames " + std::to_string(frames) +
                      " --screenshot " + png.string() + " --data-dir " + (dir / name).string() +
                      input + " > " + (dir / (name + ".log")).string() + " 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return Load(png);
  }
};

bool Sky(Image::Px p) {
  return p.b > 0.75f && p.b > p.r + 0.1f && p.g > 0.5f;
}
bool Track(Image::Px p) {
  return p.g > 0.5f && p.g > p.r + 0.15f && p.g > p.b + 0.15f;
}
bool Gold(Image::Px p) {
  return p.r > 0.85f && p.g > 0.6f && p.b < 0.35f;
}
// The default skin's legs are a dark slate, darker than shadows on the grass.
bool Leg(Image::Px p) {
  return p.r + p.g + p.b < 0.6f && p.b >= p.g;
}

TEST_F(GameWindow, RaceFramesShowTheWorldTheHudAndGrowingLegs) {
  // At rest: the race is prepared and waits for the first touch.
  Image rest = Shot("rest", 200);
  ASSERT_EQ(rest.w, 540);
  ASSERT_EQ(rest.h, 960);
  std::set<int> colours;
  for (int y = 0; y < rest.h; y += 7)
    for (int x = 0; x < rest.w; x += 7) {
      auto p = rest.At(x, y);
      colours.insert(static_cast<int>(p.r * 15) * 256 + static_cast<int>(p.g * 15) * 16 +
                     static_cast<int>(p.b * 15));
    }
  EXPECT_GT(colours.size(), 40u) << "not a blank frame";
  EXPECT_GT(rest.Count(0, 0.3f, 0, 0.15f, Sky), 500) << "sky above the track";
  EXPECT_GT(rest.Count(0, 1, 0.7f, 1, Track), 5000) << "the level's grass";
  EXPECT_GT(rest.Count(0.7f, 1, 0, 0.08f, Gold), 20) << "the coin counter's digits";

  // The finger held since just after the race became ready: the legs are long now.
  Image held = Shot("held", 230, "0.3 down\n");
  ASSERT_EQ(held.w, 540);
  // How tall the player's legs stand on screen, whatever way the cross happens to be turned:
  // the rows, over the player's lane, that show leg pixels.
  auto legRows = [](const Image& img) {
    int rows = 0;
    for (int y = img.h / 4; y < img.h * 3 / 4; ++y)
      // The chase camera frames the player left of centre; a bot's dark legs stand beside it.
      rows += img.Count(0.2f, 0.4f, static_cast<float>(y) / img.h,
                        static_cast<float>(y + 1) / img.h, Leg) >= 2;
    return rows;
  };
  int atRest = legRows(rest), whileHeld = legRows(held);
  EXPECT_GT(whileHeld, 2 * atRest) << atRest << " rows at rest vs " << whileHeld << " held";
}

}  // namespace
