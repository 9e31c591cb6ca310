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

GLuint Compile(GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  const std::string text = PlatformGlsl(source);
  const char* s = text.c_str();
  glShaderSource(shader, 1, &s, nullptr);
  glCompileShader(shader);
  return shader;
}

// Why a link failed: the first stage that did not compile, else the link's own log.
std::string Failure(const PendingProgram& p) {
  for (GLuint shader : {p.vertex, p.fragment}) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
      return std::string(p.what) + (shader == p.vertex ? " vertex" : " fragment") +
             " shader does not compile: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  }
  return std::string(p.what) +
         " shaders do not link: " + InfoLog(p.program, glGetProgramiv, glGetProgramInfoLog);
}

}  // namespace

PendingProgram StartProgram(const char* vertex, const char* fragment, const char* what) {
  PendingProgram p;
  p.what = what;
  p.vertex = Compile(GL_VERTEX_SHADER, vertex);
  p.fragment = Compile(GL_FRAGMENT_SHADER, fragment);
  p.program = glCreateProgram();
  glAttachShader(p.program, p.vertex);
  glAttachShader(p.program, p.fragment);
  // A shader that did not compile makes the link fail, so its status waits for the link check.
  glLinkProgram(p.program);
  return p;
}

void DropProgram(PendingProgram& p) {
  if (p.program) glDeleteProgram(p.program);
  if (p.vertex) glDeleteShader(p.vertex);
  if (p.fragment) glDeleteShader(p.fragment);
  p = {};
}

GLuint FinishProgram(PendingProgram& p) {
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string why = Failure(p);
    DropProgram(p);
    throw std::runtime_error(why);
  }
  GLuint program = p.program;
  glDetachShader(program, p.vertex);
  glDetachShader(program, p.fragment);
  p.program = 0;
  DropProgram(p);
  return program;
}

GLuint LinkProgram(const char* vertex, const char* fragment, const char* what) {
  PendingProgram p = StartProgram(vertex, fragment, what);
  return FinishProgram(p);
}

}  // namespace stilts::render
