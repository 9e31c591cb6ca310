// Building a GL program: a broken shader must say which pass and stage failed, with the
// driver's own words, since that message is all a player's bug report carries.
#include "render/gl_program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "render/window.h"

namespace stilts::render {
namespace {

const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
out vec3 vColor;
void main() {
  vColor = aPos;
  gl_Position = vec4(aPos, 1.0);
}
)";
const char* kFs = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";
const char* kBrokenFs = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = undeclaredColour; }
)";
// Compiles alone, but reads the vertex stage's output as another type: only the link can tell.
const char* kMismatchedFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";
const char* kBrokenVs = R"(#version 330 core
void main() { gl_Position = vec4(1.0) }
)";

std::string Failure(const char* vs, const char* fs) {
  try {
    GLuint p = LinkProgram(vs, fs, "probe");
    glDeleteProgram(p);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(GlProgram, NamesThePassTheStageAndTheDriversLog) {
  std::string why;
  if (!DisplayAvailable(&why)) GTEST_SKIP() << "no display: " << why;
  WindowOptions options;
  options.width = 64;
  options.height = 64;
  options.vsync = false;
  Window window(options);  // its GL context

  EXPECT_EQ(Failure(kVs, kFs), "");

  std::string compile = Failure(kVs, kBrokenFs);
  EXPECT_EQ(compile.rfind("probe fragment shader does not compile: ", 0), 0u) << compile;
  EXPECT_NE(compile.find("undeclaredColour"), std::string::npos) << "the driver's log: " << compile;

  std::string link = Failure(kVs, kMismatchedFs);
  EXPECT_EQ(link.rfind("probe shaders do not link: ", 0), 0u) << link;
  EXPECT_EQ(link.find("(no log)"), std::string::npos) << link;

  std::string vertex = Failure(kBrokenVs, kFs);
  EXPECT_EQ(vertex.rfind("probe vertex shader does not compile: ", 0), 0u) << vertex;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace stilts::render
