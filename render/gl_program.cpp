/*
 * Builds a program in two steps: LinkProgram compiles each stage with Compile, which first passes
 * the source through PlatformGlsl, and then links the pair. When a step fails, the driver's log is
 * read with InfoLog, the GL objects made so far are deleted and an exception is thrown. On success
 * the caller owns the returned program. A GL context must be current.
 */
#include "render/gl_program.h"

#include <stdexcept>
#include <string>

#include "render/gl_shaders.h"

namespace stilts::render {
namespace {

// The driver's whole log: a long one is where the first error hides.
template <typename GetLength, typename GetLog>
std::string InfoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint length = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminating null in the length, so the string has room for it and the loop below
  // strips it.
  std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) getLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log.empty() ? "(no log)" : log;
}

GLuint Compile(GLenum stage, const char* source, const char* what) {
  GLuint shader = glCreateShader(stage);
  const std::string text = PlatformGlsl(source);
  const char* s = text.c_str();
  glShaderSource(shader, 1, &s, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    throw std::runtime_error(std::string(what) +
                             (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment, const char* what) {
  GLuint v = Compile(GL_VERTEX_SHADER, vertex, what);
  GLuint f = 0;
  try {
    f = Compile(GL_FRAGMENT_SHADER, fragment, what);
  } catch (...) {
    glDeleteShader(v);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    throw std::runtime_error(std::string(what) + " shaders do not link: " + log);
  }
  return program;
}

}  // namespace stilts::render
