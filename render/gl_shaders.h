// The GLSL dialect of the platform's GL. Shaders are written once, for "#version 330 core";
// a platform whose GL speaks another dialect rewrites them here.
#pragma once

#include <string>

namespace stilts::render {

/// `source` (starting with "#version 330 core") in the dialect this build's GL compiles.
std::string PlatformGlsl(const char* source);

/// Asks the platform's GL to compile programs on threads of its own while the game goes on
/// (WebGL's KHR_parallel_shader_compile, on the current context); true when it does. Native GL
/// is left as it is.
bool UseParallelShaderCompile();

}  // namespace stilts::render
