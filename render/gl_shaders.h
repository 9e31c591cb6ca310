// The GLSL dialect of the platform's GL. Shaders are written once, for "#version 330 core";
// a platform whose GL speaks another dialect rewrites them here.
#pragma once

#include <string>

namespace stilts::render {

/// `source` (starting with "#version 330 core") in the dialect this build's GL compiles.
std::string PlatformGlsl(const char* source);

/// The version line the UI backend's own shaders are built with.
const char* PlatformGlslVersion();

}  // namespace stilts::render
