#include "render/gl_shaders.h"

namespace stilts::render {

std::string PlatformGlsl(const char* source) {
  return source;
}

const char* PlatformGlslVersion() {
  return "#version 330 core";
}

bool UseParallelShaderCompile() {
  return false;
}

}  // namespace stilts::render
