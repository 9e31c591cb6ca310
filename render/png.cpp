/*
 * Moves RGBA pictures between disk and Image through stb, with rows tightly packed at four bytes a
 * pixel.
 */
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "render/image.h"

namespace stilts::render {

bool LoadPng(const std::string& path, Image& out) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  // `out` is untouched on failure; a stale picture in it survives.
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool SavePng(const Image& image, const std::string& path) {
  return image.width > 0 && image.height > 0 &&
         stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4) != 0;
}

}  // namespace stilts::render
