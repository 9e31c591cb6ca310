// Small pictures of 3D models for the UI (UiModelView): each visible view's model is drawn into a
// texture of its own before the frame, so the UI draws it like any image.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render.h"
#include "render/gl.h"
#include "render/gl_program.h"
#include "render/mat4.h"
#include "render/resources.h"

namespace stilts::render {

class ModelIcons {
 public:
  /// `pixels` per side of every picture. Needs a current GL context.
  ModelIcons(MeshCache& meshes, TextureCache& textures, int pixels);
  ~ModelIcons();
  ModelIcons(const ModelIcons&) = delete;
  ModelIcons& operator=(const ModelIcons&) = delete;

  /// Draws the model of every active UiModelView into its picture. Leaves the framebuffer
  /// binding, viewport and blending as it found them.
  void Render(World& world);
  /// The picture of `view` drawn by the last Render, or 0 when there is none. Rows run bottom-up.
  GLuint TextureFor(const UiModelView& view) const;
  /// Draw calls of the last Render.
  int drawCalls() const { return drawCalls_; }

 private:
  int drawCalls_ = 0;
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    bool seen = false;
    uint64_t drawn = 0;  // signature of the look last drawn; 0 for none
  };
  struct Part {
    const GpuMesh* mesh;
    Mat4 model;  // in the model's frame
    const MeshRenderer* renderer;
  };
  void Collect(World& world, GameObject& o, const Mat4& parent, bool root);
  void Draw(World& world, Target& t, const UiModelView& view);
  uint64_t Signature() const;
  Target& TargetFor(const UiModelView& view);
  /// The program, waited for when the first picture is drawn.
  GLuint Program();

  MeshCache& meshes_;
  TextureCache& textures_;
  int pixels_;
  PendingProgram pending_;
  GLuint program_ = 0, instanceBuffer_ = 0;
  GLint uViewProj_ = -1, uLightDir_ = -1, uTextured_ = -1, uTex_ = -1;
  std::unordered_map<const UiModelView*, Target> targets_;
  std::vector<Part> parts_;
};

}  // namespace stilts::render
