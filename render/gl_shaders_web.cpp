// WebGL2 speaks GLSL ES 3.00: the same language as 3.30 core for what the game uses, apart from
// the version line and the precision every fragment shader must declare.
#include "render/gl_shaders.h"

#include <emscripten/html5.h>

#include <cstring>

namespace stilts::render {

std::string PlatformGlsl(const char* source) {
  const char* body = std::strchr(source, '\n');
  std::string out =
      "#version 300 es\nprecision highp float;\nprecision highp int;\n"
      "precision highp sampler2DShadow;\n";
  out += body ? body + 1 : source;
  return out;
}

bool UseParallelShaderCompile() {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_get_current_context();
  return gl > 0 && emscripten_webgl_enable_extension(gl, "KHR_parallel_shader_compile");
}

}  // namespace stilts::render
