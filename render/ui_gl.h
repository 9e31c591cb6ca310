// Draws ImGui's draw lists with the game's own GL program, in place of ImGui's GL backend: the
// program is handed to the driver with the scene's and read back only at the first draw (the
// backend compiled its own and waited for each stage on the spot, a round trip each to a
// browser's GPU side before the first frame), and the font atlas is kept as one channel of
// coverage instead of four.
#pragma once

#include "render/gl.h"
#include "render/gl_program.h"

struct ImDrawData;

namespace stilts::render {

class UiGl {
 public:
  /// Needs a current GL context; starts the program and reads nothing back.
  UiGl();
  ~UiGl();
  UiGl(const UiGl&) = delete;
  UiGl& operator=(const UiGl&) = delete;

  /// Waits for the program (done by the first Draw). Throws std::runtime_error naming the
  /// stage that failed.
  void FinishProgram();
  /// Replaces the font texture with `alpha` (`width`×`height` coverage bytes); its name for
  /// the draw commands.
  GLuint SetFontAtlas(const unsigned char* alpha, int width, int height);
  /// Draws `data` into the framebuffer bound now (`width`×`height` pixels), over what is there,
  /// and leaves the GL state it changed as it found it.
  void Draw(const ImDrawData& data, int width, int height);

 private:
  PendingProgram pending_;
  GLuint program_ = 0, vao_ = 0, vertices_ = 0, indices_ = 0, font_ = 0;
  GLint uScale_ = -1, uTexture_ = -1, uCoverage_ = -1;
  GLsizeiptr verticesCapacity_ = 0, indicesCapacity_ = 0;
};

}  // namespace stilts::render
