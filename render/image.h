// Frames as pixels: PNG files in and out, contact sheets, and the detail measure used to judge
// how much of a race frame shows anything at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stilts::render {

/// RGBA, 8 bits a channel, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

bool LoadPng(const std::string& path, Image& out);
bool SavePng(const Image& image, const std::string& path);

/// `image` scaled to `width` wide (a box filter), keeping its shape.
Image Shrunk(const Image& image, int width);
/// Copies `tile` into `sheet` with its top left corner at (x, y), clipped to the sheet.
void Paste(Image& sheet, const Image& tile, int x, int y);

/// The share of whole `tile`-pixel squares below `fromRow` in which some colour channel spans
/// more than `spread` of 255: 0 for a plain picture, near 1 when every square shows detail.
double DetailShare(const Image& image, int fromRow, int tile = 24, int spread = 40);

}  // namespace stilts::render
