/*
 * For native GL, shader text passes unchanged and parallel compilation is declined.
 */
#include "render/gl_shaders.h"

namespace stilts::render {

std::string PlatformGlsl(const char* source) {
  return source;
}

bool UseParallelShaderCompile() {
  return false;
}

}  // namespace stilts::render
