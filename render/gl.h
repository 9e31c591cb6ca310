// OpenGL 3.3 core entry points. Mesa's libGL exports them directly, so no loader is needed; the
// browser build gets the same calls from WebGL2 through OpenGL ES 3.0.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
