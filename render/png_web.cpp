// The page saves no pictures: screenshots of the browser build come from its test's browser.
#include "render/image.h"

namespace stilts::render {

bool LoadPng(const std::string&, Image&) {
  return false;
}

bool SavePng(const Image&, const std::string&) {
  return false;
}

}  // namespace stilts::render
