// One way to build a GL program from the game's GLSL, for every pass that draws.
#pragma once

#include "render/gl.h"

namespace stilts::render {

/// A program handed to the driver to compile and link, of which nothing has been read back yet:
/// every status read waits for the driver (in a browser, a round trip to the GPU process), so
/// the programs are all started first and checked once, when they are first needed.
struct PendingProgram {
  GLuint program = 0, vertex = 0, fragment = 0;
  const char* what = "";
};

/// Compiles `vertex` and `fragment` (written for "#version 330 core", see PlatformGlsl) and links
/// them, reading no status.
PendingProgram StartProgram(const char* vertex, const char* fragment, const char* what);

/// Waits for `p`'s link and returns the program, the shaders released. Throws
/// std::runtime_error naming `what`, the stage that failed and the driver's log (the shaders'
/// compile logs are read only then). Leaves `p` empty either way.
GLuint FinishProgram(PendingProgram& p);

/// Deletes a program that was started and never finished.
void DropProgram(PendingProgram& p);

/// StartProgram and FinishProgram at once, for a program needed straight away.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* what);

}  // namespace stilts::render
