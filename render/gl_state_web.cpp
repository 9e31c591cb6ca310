// In a browser every glGetIntegerv and glIsEnabled is a WebGL getParameter or isEnabled call,
// and many of those wait for the GPU to finish the work queued so far: the UI backend reads some
// twenty of them back each frame before it draws, so a frame spent most of its CPU time waiting.
// These definitions stand in for WebGL's own entry points (the linker takes a native definition
// over the JavaScript one): the state calls write through to WebGL and remember what they set,
// and reading that state back answers from memory. State this file never saw set is read from
// WebGL once, then remembered. Only the context current at the time is remembered; making
// another one current starts afresh.
//
// Every call the renderers and the UI backend make that changes the tracked state passes
// through here; a state change made by JavaScript directly on the context would not be seen.
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>

extern "C" {
void emscripten_glGetIntegerv(GLenum pname, GLint* data);
GLboolean emscripten_glIsEnabled(GLenum cap);
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glViewport(GLint x, GLint y, GLsizei w, GLsizei h);
void emscripten_glScissor(GLint x, GLint y, GLsizei w, GLsizei h);
void emscripten_glBlendFunc(GLenum s, GLenum d);
void emscripten_glBlendFuncSeparate(GLenum sRgb, GLenum dRgb, GLenum sA, GLenum dA);
void emscripten_glBlendEquation(GLenum mode);
void emscripten_glBlendEquationSeparate(GLenum rgb, GLenum alpha);
void emscripten_glUseProgram(GLuint program);
void emscripten_glActiveTexture(GLenum unit);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindVertexArray(GLuint array);
void emscripten_glBindFramebuffer(GLenum target, GLuint framebuffer);
void emscripten_glDeleteTextures(GLsizei n, const GLuint* textures);
void emscripten_glDeleteBuffers(GLsizei n, const GLuint* buffers);
void emscripten_glDeleteVertexArrays(GLsizei n, const GLuint* arrays);
void emscripten_glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
}

namespace {

// One remembered value of up to four integers.
struct Slot {
  GLenum pname;
  int size;
  bool known = false;
  GLint v[4] = {};
};

constexpr int kUnits = 32;  // texture units remembered; WebGL2 guarantees at least 32 combined

struct State {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::array<Slot, 14> slots{{{GL_ACTIVE_TEXTURE, 1},
                              {GL_CURRENT_PROGRAM, 1},
                              {GL_ARRAY_BUFFER_BINDING, 1},
                              {GL_VERTEX_ARRAY_BINDING, 1},
                              {GL_DRAW_FRAMEBUFFER_BINDING, 1},
                              {GL_READ_FRAMEBUFFER_BINDING, 1},
                              {GL_VIEWPORT, 4},
                              {GL_SCISSOR_BOX, 4},
                              {GL_BLEND_SRC_RGB, 1},
                              {GL_BLEND_DST_RGB, 1},
                              {GL_BLEND_SRC_ALPHA, 1},
                              {GL_BLEND_DST_ALPHA, 1},
                              {GL_BLEND_EQUATION_RGB, 1},
                              {GL_BLEND_EQUATION_ALPHA, 1}}};
  // GL_TEXTURE_BINDING_2D of each unit; -1 while unknown.
  std::array<GLint, kUnits> texture2d;
  // Capabilities: the enum and 0/1, or -1 while unknown.
  struct Cap {
    GLenum cap;
    int on;
  };
  std::array<Cap, 11> caps{{{GL_BLEND, -1},
                            {GL_CULL_FACE, -1},
                            {GL_DEPTH_TEST, -1},
                            {GL_STENCIL_TEST, -1},
                            {GL_SCISSOR_TEST, -1},
                            {GL_DITHER, -1},
                            {GL_POLYGON_OFFSET_FILL, -1},
                            {GL_SAMPLE_ALPHA_TO_COVERAGE, -1},
                            {GL_SAMPLE_COVERAGE, -1},
                            {GL_RASTERIZER_DISCARD, -1},
                            {GL_PRIMITIVE_RESTART_FIXED_INDEX, -1}}};

  void Forget() {
    for (Slot& s : slots) s.known = false;
    texture2d.fill(-1);
    for (Cap& c : caps) c.on = -1;
  }
};

State& Current() {
  static State state = [] {
    State s;
    s.Forget();
    return s;
  }();
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE now = emscripten_webgl_get_current_context();
  if (now != state.context) {
    state.context = now;
    state.Forget();
  }
  return state;
}

Slot* Find(State& s, GLenum pname) {
  // GL_FRAMEBUFFER_BINDING is GL_DRAW_FRAMEBUFFER_BINDING by value.
  for (Slot& slot : s.slots)
    if (slot.pname == pname) return &slot;
  return nullptr;
}

void Set(GLenum pname, GLint a, GLint b = 0, GLint c = 0, GLint d = 0) {
  Slot* s = Find(Current(), pname);
  s->known = true;
  s->v[0] = a;
  s->v[1] = b;
  s->v[2] = c;
  s->v[3] = d;
}

void SetBlend(GLenum sRgb, GLenum dRgb, GLenum sA, GLenum dA) {
  Set(GL_BLEND_SRC_RGB, static_cast<GLint>(sRgb));
  Set(GL_BLEND_DST_RGB, static_cast<GLint>(dRgb));
  Set(GL_BLEND_SRC_ALPHA, static_cast<GLint>(sA));
  Set(GL_BLEND_DST_ALPHA, static_cast<GLint>(dA));
}

State::Cap* FindCap(State& s, GLenum cap) {
  for (State::Cap& c : s.caps)
    if (c.cap == cap) return &c;
  return nullptr;
}

void SetCap(GLenum cap, bool on) {
  if (State::Cap* c = FindCap(Current(), cap)) c->on = on ? 1 : 0;
}

// The active unit's index, asking WebGL only the first time.
int ActiveUnit(State& s) {
  Slot* active = Find(s, GL_ACTIVE_TEXTURE);
  if (!active->known) {
    emscripten_glGetIntegerv(GL_ACTIVE_TEXTURE, active->v);
    active->known = true;
  }
  return active->v[0] - GL_TEXTURE0;
}

// Names deleted while bound leave their binding at 0, as in GL.
void Unbind(GLenum pname, GLsizei n, const GLuint* names) {
  Slot* s = Find(Current(), pname);
  if (!s->known) return;
  for (GLsizei i = 0; i < n; ++i)
    if (names[i] != 0 && static_cast<GLint>(names[i]) == s->v[0]) s->v[0] = 0;
}

}  // namespace

extern "C" {

void glGetIntegerv(GLenum pname, GLint* data) {
  State& s = Current();
  if (pname == GL_TEXTURE_BINDING_2D) {
    int unit = ActiveUnit(s);
    if (unit >= 0 && unit < kUnits) {
      if (s.texture2d[unit] < 0) emscripten_glGetIntegerv(pname, &s.texture2d[unit]);
      *data = s.texture2d[unit];
      return;
    }
  } else if (Slot* slot = Find(s, pname)) {
    if (!slot->known) {
      emscripten_glGetIntegerv(pname, slot->v);
      slot->known = true;
    }
    std::copy_n(slot->v, slot->size, data);
    return;
  }
  emscripten_glGetIntegerv(pname, data);
}

GLboolean glIsEnabled(GLenum cap) {
  State::Cap* c = FindCap(Current(), cap);
  if (!c) return emscripten_glIsEnabled(cap);
  if (c->on < 0) c->on = emscripten_glIsEnabled(cap) ? 1 : 0;
  return c->on ? GL_TRUE : GL_FALSE;
}

void glEnable(GLenum cap) {
  emscripten_glEnable(cap);
  SetCap(cap, true);
}

void glDisable(GLenum cap) {
  emscripten_glDisable(cap);
  SetCap(cap, false);
}

void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  emscripten_glViewport(x, y, w, h);
  Set(GL_VIEWPORT, x, y, w, h);
}

void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  emscripten_glScissor(x, y, w, h);
  Set(GL_SCISSOR_BOX, x, y, w, h);
}

void glBlendFuncSeparate(GLenum sRgb, GLenum dRgb, GLenum sA, GLenum dA) {
  emscripten_glBlendFuncSeparate(sRgb, dRgb, sA, dA);
  SetBlend(sRgb, dRgb, sA, dA);
}

void glBlendFunc(GLenum s, GLenum d) {
  emscripten_glBlendFunc(s, d);
  SetBlend(s, d, s, d);
}

void glBlendEquationSeparate(GLenum rgb, GLenum alpha) {
  emscripten_glBlendEquationSeparate(rgb, alpha);
  Set(GL_BLEND_EQUATION_RGB, static_cast<GLint>(rgb));
  Set(GL_BLEND_EQUATION_ALPHA, static_cast<GLint>(alpha));
}

void glBlendEquation(GLenum mode) {
  emscripten_glBlendEquation(mode);
  Set(GL_BLEND_EQUATION_RGB, static_cast<GLint>(mode));
  Set(GL_BLEND_EQUATION_ALPHA, static_cast<GLint>(mode));
}

void glUseProgram(GLuint program) {
  emscripten_glUseProgram(program);
  Set(GL_CURRENT_PROGRAM, static_cast<GLint>(program));
}

void glActiveTexture(GLenum unit) {
  emscripten_glActiveTexture(unit);
  Set(GL_ACTIVE_TEXTURE, static_cast<GLint>(unit));
}

void glBindTexture(GLenum target, GLuint texture) {
  emscripten_glBindTexture(target, texture);
  if (target != GL_TEXTURE_2D) return;
  State& s = Current();
  int unit = ActiveUnit(s);
  if (unit >= 0 && unit < kUnits) s.texture2d[unit] = static_cast<GLint>(texture);
}

void glBindBuffer(GLenum target, GLuint buffer) {
  emscripten_glBindBuffer(target, buffer);
  if (target == GL_ARRAY_BUFFER) Set(GL_ARRAY_BUFFER_BINDING, static_cast<GLint>(buffer));
}

void glBindVertexArray(GLuint array) {
  emscripten_glBindVertexArray(array);
  Set(GL_VERTEX_ARRAY_BINDING, static_cast<GLint>(array));
}

void glBindFramebuffer(GLenum target, GLuint framebuffer) {
  emscripten_glBindFramebuffer(target, framebuffer);
  if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER)
    Set(GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer));
  if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER)
    Set(GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(framebuffer));
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  emscripten_glDeleteTextures(n, textures);
  State& s = Current();
  for (GLint& bound : s.texture2d)
    for (GLsizei i = 0; i < n; ++i)
      if (textures[i] != 0 && bound == static_cast<GLint>(textures[i])) bound = 0;
}

void glDeleteBuffers(GLsizei n, const GLuint* buffers) {
  emscripten_glDeleteBuffers(n, buffers);
  Unbind(GL_ARRAY_BUFFER_BINDING, n, buffers);
}

void glDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
  emscripten_glDeleteVertexArrays(n, arrays);
  Unbind(GL_VERTEX_ARRAY_BINDING, n, arrays);
}

void glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  emscripten_glDeleteFramebuffers(n, framebuffers);
  Unbind(GL_DRAW_FRAMEBUFFER_BINDING, n, framebuffers);
  Unbind(GL_READ_FRAMEBUFFER_BINDING, n, framebuffers);
}

}  // extern "C"
