/*
 * Resamples, pastes and measures RGBA pictures held as one flat byte buffer, row after row.
 * Channel c of a pixel sits at (y * width + x) * 4 + c, with the row product widened to size_t
 * first so that a large picture does not overflow int. Shrunk returns a new image, Paste writes
 * into the caller's sheet and DetailShare just reads.
 */
#include "render/image.h"

#include <algorithm>

namespace stilts::render {

Image Shrunk(const Image& image, int width) {
  Image out;
  if (image.width <= 0 || width <= 0) return out;
  out.width = std::min(width, image.width);
  // Whole-number division can reach 0 for a very flat picture: 1000x10 at width 50 gives 10 * 50 /
  // 1000 = 0, so one row is kept.
  out.height = std::max(1, image.height * out.width / image.width);
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Neighbouring cells share a boundary: 5 columns shrunk to 2 give 0..2 and 2..5, so each
      // source column counts once.
      const int x0 = x * image.width / out.width,
                x1 = std::max(x0 + 1, (x + 1) * image.width / out.width);
      const int y0 = y * image.height / out.height,
                y1 = std::max(y0 + 1, (y + 1) * image.height / out.height);
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx)
            sum += image.rgba[(static_cast<size_t>(sy) * image.width + sx) * 4 + c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
            static_cast<uint8_t>(sum / static_cast<unsigned>((x1 - x0) * (y1 - y0)));
      }
    }
  return out;
}

void Paste(Image& sheet, const Image& tile, int x, int y) {
  for (int ty = 0; ty < tile.height; ++ty) {
    const int sy = y + ty;
    if (sy < 0 || sy >= sheet.height) continue;
    for (int tx = 0; tx < tile.width; ++tx) {
      const int sx = x + tx;
      if (sx < 0 || sx >= sheet.width) continue;
      std::copy_n(&tile.rgba[(static_cast<size_t>(ty) * tile.width + tx) * 4], 4,
                  &sheet.rgba[(static_cast<size_t>(sy) * sheet.width + sx) * 4]);
    }
  }
}

// Squares cut off by the right or bottom edge are not counted: with 100 rows, fromRow 10 and tile
// 24, squares start at rows 10, 34 and 58. Alpha plays no part.
double DetailShare(const Image& image, int fromRow, int tile, int spread) {
  if (tile <= 0) return 0;
  int tiles = 0, detailed = 0;
  for (int y0 = std::max(fromRow, 0); y0 + tile <= image.height; y0 += tile)
    for (int x0 = 0; x0 + tile <= image.width; x0 += tile) {
      uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int y = y0; y < y0 + tile; ++y)
        for (int x = x0; x < x0 + tile; ++x)
          for (int c = 0; c < 3; ++c) {
            const uint8_t v = image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + c];
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
          }
      ++tiles;
      for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > spread) {
          ++detailed;
          break;
        }
    }
  return tiles ? static_cast<double>(detailed) / tiles : 0;
}

}  // namespace stilts::render
