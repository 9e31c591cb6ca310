// One way to build a GL program from the game's GLSL, for every pass that draws.
#pragma once

#include "render/gl.h"

namespace stilts::render {

/// Compiles `vertex` and `fragment` (written for "#version 330 core", see PlatformGlsl) and links
/// them. Throws std::runtime_error naming `what`, the stage that failed and the driver's log.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* what);

}  // namespace stilts::render
