// The window as a player meets it: what ends up on screen, and what taps and typing do. These
// need a display (CI runs them under Xvfb) and skip without one.
#include "render/window.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "render/synthetic_events.h"
#include "tests/support/render_scene.h"

namespace stilts::render {
namespace {

using render_scene::kGauge;
using render_scene::kText;
using render_scene::kTrack;
using Scene = render_scene::Scene;

// A macro rather than a helper function, because GTEST_SKIP returns from the function it stands in
// and has to leave the test itself. Use it before the first Window is built.
#define REQUIRE_DISPLAY()                                               \
  do {                                                                  \
    std::string why;                                                    \
    if (!DisplayAvailable(&why)) GTEST_SKIP() << "no display: " << why; \
  } while (0)

// A picture with four bytes per pixel and its top row first. at() does not check its arguments, so
// callers must stay inside w and h; px stays empty when the picture could not be read.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  const unsigned char* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  // Colour parts run from 0 to 1 and are scaled to bytes here. Each of red, green and blue must
  // lie within the tolerance by itself; alpha is ignored.
  bool Near(int x, int y, Color c, int tolerance) const {
    const unsigned char* p = at(x, y);
    return std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance &&
           std::abs(p[2] - c.b * 255) <= tolerance;
  }
  // Pixels near colour `c` inside the canvas rectangle `r`.
  int CountIn(Rect r, Color c, int tolerance, float scale, Vec2 offset) const {
    // Canvas y grows upward while picture rows grow downward, so the rectangle's top edge gives
    // the first row. On a canvas 960 high at scale 1 and no offset, y 900 with height 40 covers
    // rows 20 up to, but not including, 60.
    int n = 0;
    int x0 = static_cast<int>(offset.x + r.x * scale),
        x1 = static_cast<int>(offset.x + (r.x + r.w) * scale);
    int y0 = static_cast<int>(offset.y + (Ui::kCanvas.y - r.y - r.h) * scale);
    int y1 = static_cast<int>(offset.y + (Ui::kCanvas.y - r.y) * scale);
    // Clipping to the picture keeps at() within its pixels when the rectangle hangs over an edge.
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) n += Near(x, y, c, tolerance);
    return n;
  }
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name into this array, so it must be writable and not a pointer to
    // a literal.
    char pattern[] = "/tmp/stilts-render-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    // With an error code remove_all reports a failed removal here instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Goes through a file, so the saved picture itself is what gets tested. Failures are recorded
// without stopping, since a fatal ASSERT only works in a function returning void; the caller may
// then get an empty px.
Image Shot(Window& win, const std::string& path) {
  Image img;
  EXPECT_TRUE(win.SaveScreenshot(path));
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &channels, 4);
  if (!data) {
    ADD_FAILURE() << "screenshot unreadable: " << path;
    return img;
  }
  // Four channels were asked of stbi_load whatever the file holds, which matches the stride of
  // Image::at.
  img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
  stbi_image_free(data);
  return img;
}

WindowOptions Options(int w, int h) {
  WindowOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  o.title = "stilts test";
  return o;
}

// Rows from the top to the bottom of the racer's colour in the middle of the screen.
int RacerHeight(const Image& img) {
  // -1 marks that no row has matched yet, as row 0 is a valid top.
  int top = -1, bottom = -1;
  for (int y = 0; y < img.h; ++y)
    for (int x = img.w / 3; x < img.w * 2 / 3; ++x) {
      // Red must clearly outweigh the other two: (200, 80, 50) passes, while (200, 110, 50) fails
      // because 200 is not above 220.
      const unsigned char* p = img.at(x, y);
      if (p[0] > 120 && p[0] > 2 * p[1] && p[0] > 3 * p[2]) {
        if (top < 0) top = y;
        bottom = y;
        // One matching pixel settles the row, so only the inner loop ends. Rows without a match
        // between top and bottom still count towards the height.
        break;
      }
    }
  return top < 0 ? 0 : bottom - top + 1;
}

TEST(WindowRender, DrawsSkyTrackRacerAndUi) {
  REQUIRE_DISPLAY();
  Scene scene;
  Window win(Options(540, 960));
  scene.world.SetInputSource(&win);
  scene.world.SetFrameRenderer(&win);
  // The counts below use scale 1 and no offset, which holds only if the window got exactly the
  // canvas size.
  ASSERT_EQ(win.width(), 540);
  ASSERT_EQ(win.height(), 960);
  TempDir dir;

  EXPECT_FALSE(win.SaveScreenshot(dir.File("early.png"))) << "nothing rendered yet";
  for (int i = 0; i < 3; ++i) scene.world.Frame(1.0f / 60);
  Image img = Shot(win, dir.File("frame.png"));
  ASSERT_EQ(img.w, 540);
  ASSERT_EQ(img.h, 960);

  std::set<uint32_t> colours;
  // Packs red, green and blue into one number so the set counts distinct colours, leaving alpha
  // out.
  for (size_t i = 0; i < img.px.size(); i += 4)
    colours.insert(img.px[i] << 16 | img.px[i + 1] << 8 | img.px[i + 2]);
  EXPECT_GT(colours.size(), 500u) << "the frame looks blank";

  // Sky blue across the top rows (also proves the rows were not stored upside down).
  int sky = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < img.w; ++x) {
      const unsigned char* p = img.at(x, y);
      sky += p[2] > 150 && p[2] > p[0] + 30 && p[2] >= p[1];
    }
  // At 540 pixels wide this asks for more than 6480 of the 10800 pixels in the top 20 rows.
  EXPECT_GT(sky, img.w * 20 * 6 / 10);

  int track = 0;
  for (int y = img.h / 2; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) track += img.Near(x, y, kTrack, 28);
  // For 540 x 960 the bar is 25920 pixels, a tenth of the lower half that was searched.
  EXPECT_GT(track, img.w * img.h / 20) << "the sunlit track should show its own colour";

  Vec2 origin{0, 0};
  int text = img.CountIn(scene.score->CanvasRect(), kText, 40, 1, origin);
  EXPECT_GT(text, 400) << "the score's glyphs";
  Rect g = scene.gauge->CanvasRect();
  // Both areas keep 4 pixels away from the middle, where the fill ends, so a blended edge can't
  // upset the strict zero on the right.
  Rect left{g.x + 4, g.y + 4, g.w * 0.5f - 8, g.h - 8},
      right{g.x + g.w * 0.5f + 4, g.y, g.w * 0.5f - 4, g.h};
  EXPECT_GT(img.CountIn(left, kGauge, 30, 1, origin), static_cast<int>(left.w * left.h * 0.9f));
  EXPECT_EQ(img.CountIn(right, kGauge, 30, 1, origin), 0) << "a half-full gauge";

  int before = RacerHeight(img);
  EXPECT_GT(before, 20);
  scene.racer->transform().SetLocalScale({1, 2.5f, 1});
  // The height 1.25 is half the 2.5 stretch, so a body one unit tall around its origin keeps its
  // foot at 0 and grows upward only.
  scene.racer->transform().SetLocalPosition({0, 1.25f, 3});
  scene.world.Frame(1.0f / 60);
  int after = RacerHeight(Shot(win, dir.File("tall.png")));
  EXPECT_GT(after, before * 1.6) << "before " << before << " px, after " << after << " px";
}

// The first frame's fonts hold only the letters that frame shows, and the next frame's every
// letter: a word must look the same on a first frame and when it is first shown later, never
// as the stand-in for a missing letter.
TEST(WindowRender, LettersLookTheSameOnTheFirstFrameAndLater) {
  REQUIRE_DISPLAY();
  TempDir dir;
  const char* word = "Ø€é";
  // Each call builds its own scene and window, so no fonts carry over from the other picture.
  auto shot = [&](const char* first, int frames, const char* file) {
    Scene scene;
    Window win(Options(540, 960));
    scene.world.SetInputSource(&win);
    scene.world.SetFrameRenderer(&win);
    auto* text = scene.score->gameObject().GetComponent<UiText>();
    text->text = first;
    for (int i = 0; i < frames; ++i) {
      scene.world.Frame(1.0f / 60);
      // Set after the frame, so it shows from the next one on. With one frame the picture still
      // holds `first`; with three, the first frame draws "1" and the other two draw the word.
      text->text = word;
    }
    return std::pair{Shot(win, dir.File(file)), scene.score->CanvasRect()};
  };
  auto [first, rect] = shot(word, 1, "first.png");
  auto [later, unused] = shot("1", 3, "later.png");
  // The loop below reads both pictures at the same coordinates, so they must be equally large.
  ASSERT_EQ(first.px.size(), later.px.size());
  int glyphs = first.CountIn(rect, kText, 40, 1, {0, 0});
  EXPECT_GT(glyphs, 300) << "the word's letters";
  EXPECT_NEAR(later.CountIn(rect, kText, 40, 1, {0, 0}), glyphs, glyphs / 20);
  int differ = 0;
  for (int y = static_cast<int>(Ui::kCanvas.y - rect.y - rect.h); y < Ui::kCanvas.y - rect.y; ++y)
    for (int x = static_cast<int>(rect.x); x < rect.x + rect.w; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(first.at(x, y)[c] - later.at(x, y)[c]) > 24) {
          ++differ;
          // Leaves the channel loop only, so a pixel counts once however many of its channels
          // differ.
          break;
        }
  EXPECT_LT(differ, glyphs / 20) << differ << " pixels of the word differ";
}

// A square window letterboxes the canvas: scale 0.75, 157.5 px bars left and right.
Vec2 SquarePixel(Vec2 canvas) {
  // 720 / 960 gives 0.75, the canvas becomes 405 pixels wide, and (720 - 405) / 2 leaves 157.5 on
  // each side. The canvas point (270, 110) lands on (360, 637.5).
  return {157.5f + canvas.x * 0.75f, (960 - canvas.y) * 0.75f};
}

// Direct hands canvas points straight to the world's input; the other two post events that must
// pass through the window and its letterbox.
enum class Via { Direct, Mouse, Finger };
struct Tap {
  Via via;
  Vec2 down, up;  // canvas points
  int clicks;
  const char* what;
};

namespace ev = synthetic;

void MouseButton(bool down, Vec2 canvas, bool fromTouch = false) {
  Vec2 p = SquarePixel(canvas);
  ev::MouseButton(down, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                  fromTouch);
}

void Finger(ev::FingerPhase phase, Vec2 canvas) {
  Vec2 p = SquarePixel(canvas);
  // Finger positions are shares of the window size, not pixels: (360, 637.5) becomes about (0.5,
  // 0.885). The 720 ties this to the square window.
  ev::Finger(phase, p.x / 720, p.y / 720);
}

TEST(WindowInput, TapsReachTheButtonThroughTheLetterbox) {
  REQUIRE_DISPLAY();
  Window win(Options(720, 720));
  ASSERT_EQ(win.width(), 720);
  ASSERT_EQ(win.height(), 720);
  const Vec2 centre{270, 110}, justLeft{110, 110}, empty{100, 500};
  const Tap taps[] = {
      {Via::Direct, centre, centre, 1, "press and release over the button"},
      {Via::Direct, empty, empty, 0, "press and release over empty space"},
      {Via::Mouse, centre, centre, 1, "mouse click on the button"},
      {Via::Mouse, justLeft, justLeft, 0, "mouse click just left of the button"},
      {Via::Mouse, centre, empty, 0, "press on the button, release away from it"},
      {Via::Mouse, empty, centre, 0, "press away, release on the button"},
      {Via::Finger, centre, centre, 1, "finger tap, with the mouse events SDL makes from it"},
  };
  for (const Tap& tap : taps) {
    SCOPED_TRACE(tap.what);
    // A new scene for each tap starts its click count afresh, while the window is shared by them
    // all.
    Scene scene;
    scene.world.SetInputSource(&win);
    scene.world.SetFrameRenderer(&win);
    scene.world.Frame(1.0f / 60);
    ev::Flush();
    switch (tap.via) {
      case Via::Direct:
        scene.world.input().Press(tap.down);
        scene.world.input().Release(tap.up);
        break;
      case Via::Mouse:
        MouseButton(true, tap.down);
        // A frame between press and release lets the held state be seen before the release ends
        // it.
        scene.world.Frame(1.0f / 60);
        EXPECT_TRUE(scene.world.input().IsPrimaryHeld());
        MouseButton(false, tap.up);
        break;
      case Via::Finger:
        Finger(ev::FingerPhase::Down, tap.down);
        scene.world.Frame(1.0f / 60);
        EXPECT_TRUE(scene.world.input().IsPrimaryHeld());
        Finger(ev::FingerPhase::Up, tap.up);
        // SDL's mouse copy of the same tap, arriving after it: must not click again.
        MouseButton(true, tap.down, true);
        MouseButton(false, tap.up, true);
        break;
    }
    scene.world.Frame(1.0f / 60);
    EXPECT_EQ(scene.clicks, tap.clicks);
    EXPECT_FALSE(scene.world.input().IsPrimaryHeld());
  }
}

TEST(WindowInput, TypingEditsTheSelectedFieldByWholeCharacters) {
  REQUIRE_DISPLAY();
  Window win(Options(720, 720));
  Scene scene;
  scene.world.SetInputSource(&win);
  scene.world.SetFrameRenderer(&win);
  auto& field = *scene.field->gameObject().GetComponent<UiInputField>();
  ev::Flush();

  ev::Text("x");  // nothing selected yet: ignored
  // The canvas point (270, 480) is the middle of the window, pixel (360, 360). The "x" was queued
  // before this tap, so the field must still be empty after the frame that handles both.
  MouseButton(true, {270, 480});
  MouseButton(false, {270, 480});
  scene.world.Frame(1.0f / 60);
  ASSERT_EQ(scene.world.ui().currentSelected().get(), &scene.field->gameObject());
  EXPECT_EQ(field.text, "");

  ev::Text("ab");
  ev::Text("c\xC3\xA9");  // "cé": the two-byte é would pass the four-byte limit
  scene.world.Frame(1.0f / 60);
  EXPECT_EQ(field.text, "abc");
  // Back at two bytes, the field has room for the two-byte é, which fills the limit of four
  // exactly.
  ev::Press(ev::Key::Backspace);
  ev::Text("\xC3\xA9");
  scene.world.Frame(1.0f / 60);
  EXPECT_EQ(field.text, "ab\xC3\xA9");
  ev::Press(ev::Key::Backspace);  // removes é whole, not half of it
  scene.world.Frame(1.0f / 60);
  EXPECT_EQ(field.text, "ab");
  // Typing and deleting alone report no edit; the one report comes with Return, which also drops
  // the selection, so the later "z" goes nowhere.
  EXPECT_TRUE(scene.edits.empty());

  ev::Press(ev::Key::Return);
  scene.world.Frame(1.0f / 60);
  EXPECT_EQ(scene.edits, std::vector<std::string>{"ab"});
  EXPECT_FALSE(scene.world.ui().HasSelection());
  ev::Text("z");
  scene.world.Frame(1.0f / 60);
  EXPECT_EQ(field.text, "ab");
  EXPECT_FALSE(win.quitRequested());
  // Pressed with no field selected, Escape asks to quit. The check just before shows that none of
  // the earlier keys did.
  ev::Press(ev::Key::Escape);
  scene.world.Frame(1.0f / 60);
  EXPECT_TRUE(win.quitRequested());
}

}  // namespace
}  // namespace stilts::render
