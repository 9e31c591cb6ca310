/*
 * Draws ImGui's vertex and index lists with one GL program, in pixel coordinates with y down. The
 * constructor starts that program and records the vertex layout in a vertex array; the first Draw,
 * or an earlier FinishProgram, waits for the link and looks up the uniforms. SetFontAtlas uploads
 * the letters as one channel and returns the texture name that draw commands must carry, since
 * Draw compares each command's texture with it to choose how the shader samples. Draw brackets its
 * work with SavedState, so whoever draws next finds the state it captured put back.
 */
#include "render/ui_gl.h"

#include <imgui.h>

#include <cstdint>

namespace stilts::render {
namespace {

constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScale;  // pixels to clip space, y down
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos * uScale + vec2(-1.0, 1.0), 0.0, 1.0);
}
)";

// In coverage mode the vertex colour keeps its red, green and blue, and the texel scales only its
// alpha. Otherwise all four channels of the texture tint it.
constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform bool uCoverage;  // the font atlas: one channel, white letters of that coverage
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = vColor * (uCoverage ? vec4(1.0, 1.0, 1.0, t.r) : t);
}
)";

// The state Draw changes, as it was before.
struct SavedState {
  GLint activeTexture, program, texture, arrayBuffer, vertexArray;
  GLint viewport[4], scissor[4];
  GLint srcRgb, dstRgb, srcAlpha, dstAlpha, equationRgb, equationAlpha;
  GLboolean blend, cull, depth, stencil, scissorTest;

  SavedState() {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The 2D texture binding belongs to the active unit, so unit 0, the one Draw uses, must be
    // selected before the binding is read. The caller's unit has already been noted above.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    depth = glIsEnabled(GL_DEPTH_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  }

  static void Set(GLenum cap, GLboolean on) {
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  }

  void Restore() const {
    glUseProgram(static_cast<GLuint>(program));
    // Unit 0 is still active here, so the texture goes back where it was read; only then does the
    // caller's unit become active again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    // The index buffer binding is part of the vertex array and comes back with it. The array
    // buffer binding is not, so it is restored on its own.
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBlendEquationSeparate(static_cast<GLenum>(equationRgb), static_cast<GLenum>(equationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb),
                        static_cast<GLenum>(srcAlpha), static_cast<GLenum>(dstAlpha));
    Set(GL_BLEND, blend);
    Set(GL_CULL_FACE, cull);
    Set(GL_DEPTH_TEST, depth);
    Set(GL_STENCIL_TEST, stencil);
    Set(GL_SCISSOR_TEST, scissorTest);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  }
};

}  // namespace

UiGl::UiGl() {
  pending_ = StartProgram(kUiVs, kUiFs, "UI");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vertices_);
  glGenBuffers(1, &indices_);
  GLint vertexArray = 0, arrayBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  // Bound while vao_ is current, so the vertex array remembers it and Draw need not bind it again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
  constexpr auto kStride = static_cast<GLsizei>(sizeof(ImDrawVert));
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, at(offsetof(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, at(offsetof(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // Normalised: colour bytes 0..255 reach the shader as 0..1, so 51 arrives as 0.2.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, at(offsetof(ImDrawVert, col)));
  glBindVertexArray(static_cast<GLuint>(vertexArray));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
}

UiGl::~UiGl() {
  DropProgram(pending_);
  if (program_) glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vertices_);
  glDeleteBuffers(1, &indices_);
  if (font_) glDeleteTextures(1, &font_);
}

void UiGl::FinishProgram() {
  // Only a call that finds no program waits. The name is stored once linking has returned, so a
  // throw leaves program_ at 0.
  if (program_) return;
  program_ = render::FinishProgram(pending_);
  uScale_ = glGetUniformLocation(program_, "uScale");
  uTexture_ = glGetUniformLocation(program_, "uTexture");
  uCoverage_ = glGetUniformLocation(program_, "uCoverage");
}

GLuint UiGl::SetFontAtlas(const unsigned char* alpha, int width, int height) {
  if (font_) glDeleteTextures(1, &font_);
  GLint texture = 0, alignment = 4;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGenTextures(1, &font_);
  glBindTexture(GL_TEXTURE_2D, font_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With the default alignment of 4, a 5-pixel row would be read as 8 bytes and the letters would
  // come out sheared.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of single bytes
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  return font_;
}

void UiGl::Draw(const ImDrawData& data, int width, int height) {
  // Also keeps the divisions for uScale below from dividing by zero.
  if (width <= 0 || height <= 0) return;
  FinishProgram();
  // Must come before the first state change below. Restore is not run by a destructor, so any new
  // way out of the function after this point has to call it.
  const SavedState saved;
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own source factor so that drawing over an opaque target leaves it opaque: 0.5
  // over 1 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glUseProgram(program_);
  // For 800 by 600 pixels the scale is (0.0025, -0.00333): the shader's offset then puts (0, 0) at
  // (-1, 1), the top left, and (800, 600) at (1, -1).
  glUniform2f(uScale_, 2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height));
  glUniform1i(uTexture_, 0);
  // Mirrors the uCoverage uniform, which is set only when a command switches between the font and
  // another texture.
  bool coverage = false;
  glUniform1i(uCoverage_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  constexpr GLenum kIndex = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    // The buffers only grow: a frame rewrites them in place rather than asking for new ones.
    auto upload = [](GLenum target, GLsizeiptr& capacity, const auto& data) {
      const auto bytes = static_cast<GLsizeiptr>(data.size_in_bytes());
      if (bytes > capacity) {
        capacity = bytes;
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
      }
      glBufferSubData(target, 0, bytes, data.Data);
    };
    upload(GL_ARRAY_BUFFER, verticesCapacity_, list.VtxBuffer);
    upload(GL_ELEMENT_ARRAY_BUFFER, indicesCapacity_, list.IdxBuffer);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // Clip rectangles in pixels from the top left; GL's scissor counts rows from the bottom.
      ImVec4 clip = cmd.ClipRect;
      // Empty rectangles would draw nothing, and a negative width or height is an error to
      // glScissor.
      if (clip.z <= clip.x || clip.w <= clip.y || cmd.ElemCount == 0) continue;
      // In a 600-pixel-high target, a clip from y 100 to 150 starts at row 450 and is 50 rows
      // high.
      glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(static_cast<float>(height) - clip.w),
                static_cast<GLsizei>(clip.z - clip.x), static_cast<GLsizei>(clip.w - clip.y));
      const auto texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
      if (bool isFont = texture == font_; isFont != coverage) {
        coverage = isFont;
        glUniform1i(uCoverage_, coverage ? 1 : 0);
      }
      glBindTexture(GL_TEXTURE_2D, texture);
      // With an index buffer bound, GL takes this pointer as a byte offset: index 30 of 16-bit
      // indices is byte 60.
      const void* first = reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx));
#ifdef __EMSCRIPTEN__
      // WebGL2 has no base vertex: ImGui keeps each list's vertices within 16-bit indices.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndex, first);
#else
      // VtxOffset is added to each index, so a list can hold more vertices than 16-bit indices
      // could reach by themselves.
      glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), kIndex, first,
                               static_cast<GLint>(cmd.VtxOffset));
#endif
    }
  }
  saved.Restore();
}

}  // namespace stilts::render
