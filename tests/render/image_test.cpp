// The detail measure on pictures whose answer is known, and the contact sheet's pieces.
#include <gtest/gtest.h>

#include "render/image.h"

namespace stilts::render {
namespace {

Image Plain(int w, int h, uint8_t v) {
  return {w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, v)};
}

void Set(Image& im, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.width + x) * 4];
  p[0] = r, p[1] = g, p[2] = b;
}

TEST(DetailShare, CountsSquaresWhereAChannelSpansMoreThanTheThreshold) {
  Image im = Plain(96, 96, 100);  // 4 × 4 squares of 24
  EXPECT_EQ(DetailShare(im, 0), 0.0);
  Set(im, 5, 5, 100, 141, 100);   // one channel 41 off: the first square shows detail
  Set(im, 30, 5, 140, 140, 140);  // 40 off in every channel: not more than 40
  EXPECT_DOUBLE_EQ(DetailShare(im, 0), 1.0 / 16);
  // Rows above `fromRow` (the HUD) do not count, nor do squares cut by the edge.
  EXPECT_DOUBLE_EQ(DetailShare(im, 24), 0.0);
  EXPECT_DOUBLE_EQ(DetailShare(Plain(100, 50, 0), 0), 0.0);
  Image stripes = Plain(48, 48, 0);
  for (int y = 0; y < 48; ++y) Set(stripes, 0, y, 255, 255, 255);
  EXPECT_DOUBLE_EQ(DetailShare(stripes, 0), 0.5);
}

TEST(ContactSheet, ShrinksByAveragingAndPastesClipped) {
  Image im = Plain(4, 2, 0);
  Set(im, 0, 0, 200, 0, 0);
  Set(im, 1, 0, 100, 0, 0);
  Image small = Shrunk(im, 2);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 1);
  EXPECT_EQ(small.rgba[0], (200 + 100) / 4);
  Image sheet = Plain(3, 3, 9);
  Paste(sheet, Plain(2, 2, 1), 2, 2);  // only its top left pixel lands
  EXPECT_EQ(sheet.rgba[(2 * 3 + 2) * 4], 1);
  EXPECT_EQ(sheet.rgba[(1 * 3 + 2) * 4], 9);
}

}  // namespace
}  // namespace stilts::render
