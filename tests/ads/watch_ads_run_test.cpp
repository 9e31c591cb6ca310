// The real program with and without --watch-ads: headless race lines, and the video overlay in
// a window under Xvfb after the player presses the +300 offer.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

// Starts the built binary as a child process and judges it from outside, by exit status, printed
// text, JSON race lines and screenshots. The headless test runs the same seed twice, with and
// without --watch-ads, and compares the videos and coins reported. The ads-file test opens its own
// pipe so that it can read stderr together with stdout. The window test is built only with
// STILTS_WINDOWED and measures what share of a band of rows has a given colour, so it needs no
// reference picture.
struct ProgramRun {
  int status = -1;
  std::vector<nlohmann::json> lines;
};

ProgramRun Stilts(const std::string& args, const std::string& prefix = "") {
  stilts::ProgramOutcome o = stilts::RunStilts(args, prefix);
  ProgramRun r;
  r.status = o.exitCode;
  // Text that doesn't open with '{' is skipped, and an empty line too, since l[0] is then the
  // terminating zero. A line that opens with '{' but isn't valid JSON makes parse throw, which
  // fails the test.
  for (const std::string& l : o.OutLines())
    if (l[0] == '{') r.lines.push_back(nlohmann::json::parse(l));
  return r;
}

using stilts::TempDir;

TEST(WatchAdsRun, VideosBringMoreCoinsAndAreReportedPerRace) {
  // Two directories keep the saved coins of one run out of the other, so the flag is what differs
  // between them.
  TempDir a, b;
  const std::string races = "--headless --autoplay --races 8 --seed 3 ";
  ProgramRun plain = Stilts(races + "--data-dir " + a.path.string());
  ProgramRun watched = Stilts(races + "--watch-ads --data-dir " + b.path.string());
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(watched.status, 0);
  ASSERT_EQ(plain.lines.size(), 8u);
  ASSERT_EQ(watched.lines.size(), 8u);
  int videos = 0;
  for (const auto& l : plain.lines) EXPECT_EQ(l.at("videos").size(), 0u) << l.dump();
  for (const auto& l : watched.lines) videos += static_cast<int>(l.at("videos").size());
  // The threshold is on the sum over eight races, so a race without a video is fine if another has
  // two.
  EXPECT_GE(videos, 8);
  EXPECT_GT(watched.lines.back()["coins"].get<int>(), plain.lines.back()["coins"].get<int>());
}

TEST(WatchAdsRun, ABadAdsFileStopsTheGameNamingIt) {
  TempDir d;
  fs::path bad = d.path / "ads.json";
  FILE* f = fopen(bad.c_str(), "w");
  // This parses as JSON, so the refusal has to come from checking the content, and the message
  // must hold the path /adUnits.
  fputs("{\"adUnits\": 3}", f);
  fclose(f);
  std::string cmd = std::string(STILTS_BINARY) + " --headless --frames 2 --data-dir " +
                    (d.path / "data").string() + " --ads " + bad.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  // The pipe is read to its end first. pclose then waits for the child and returns a wait status,
  // which WEXITSTATUS unpacks.
  int st = pclose(p);
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_NE(out.find(bad.string()), std::string::npos) << out;
  EXPECT_NE(out.find("/adUnits"), std::string::npos) << out;
}

#ifdef STILTS_WINDOWED
// Share of the frame in [y0, y1) rows passing `test`.
template <class F>
double Share(const std::vector<unsigned char>& rgb, int w, int h, float y0, float y1, F test) {
  // y0 and y1 are fractions of the height: with h = 1280, 0.75 to 1.0 covers rows 960 to 1279.
  int n = 0, all = 0;
  for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
    for (int x = 0; x < w; ++x, ++all) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      n += test(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
  return all ? static_cast<double>(n) / all : 0;
}

TEST(WatchAdsWindow, PressingTheCoinOfferShowsTheVideoOverlay) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
  TempDir d;
  auto shot = [&](const std::string& name, const std::string& extra) {
    fs::path png = d.path / (name + ".png");
    ProgramRun r = Stilts("--frames 450 --autoplay --seed 1 --screenshot " + png.string() +
                              " --data-dir " + (d.path / name).string() + " " + extra,
                          "LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 1280x1280x24' ");
    EXPECT_EQ(r.status, 0) << name;
    int w = 0, h = 0, c = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &c, 3);
    std::vector<unsigned char> rgb;
    // Three channels were requested, so the buffer holds w * h * 3 bytes whatever the file itself
    // has. A failed load leaves rgb empty, which the callers assert on.
    if (data) rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
    stbi_image_free(data);
    return std::make_tuple(rgb, w, h);
  };
  // In bytes, red and green may reach 20 and blue 30: 20 / 255 is 0.078, while 21 / 255 is 0.082
  // and fails.
  auto dark = [](float r, float g, float b) { return r < 0.08f && g < 0.08f && b < 0.12f; };
  auto adBlue = [](float r, float g, float b) { return b > 0.8f && r < 0.3f && g > 0.4f; };

  auto [video, vw, vh] = shot("watch", "--watch-ads");
  ASSERT_FALSE(video.empty());
  // The video covers the whole frame: a dark screen top and bottom, the picture in the middle.
  EXPECT_GT(Share(video, vw, vh, 0.15f, 0.28f, dark), 0.9);
  EXPECT_GT(Share(video, vw, vh, 0.75f, 1.0f, dark), 0.9);
  EXPECT_GT(Share(video, vw, vh, 0.35f, 0.55f, adBlue), 0.5);

  auto [race, rw, rh] = shot("plain", "");
  ASSERT_FALSE(race.empty());
  // The same band had to be over 90% dark with the video, so this run shows that the darkness
  // comes from the overlay and not from the scene.
  EXPECT_LT(Share(race, rw, rh, 0.75f, 1.0f, dark), 0.2) << "no video without --watch-ads";
}
#endif

}  // namespace
