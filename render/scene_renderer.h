// The 3D pass: a sun shadow map, the sky gradient, then every visible mesh lit by one directional
// light with hemisphere ambient and distance fog. Meshes are batched per (mesh, sub-mesh,
// texture) and drawn instanced.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "render/gl.h"
#include "render/gl_program.h"
#include "render/mat4.h"
#include "render/resources.h"

namespace stilts::render {

struct SceneStats {
  int objects = 0;    // mesh objects seen this frame
  int instances = 0;  // drawn in the colour pass
  int batches = 0;    // instanced draw calls, all passes
};

class SceneRenderer {
 public:
  /// `shadowMapSize` texels per side; 0 disables shadows. Needs a current GL context.
  SceneRenderer(MeshCache& meshes, TextureCache& textures, int shadowMapSize);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Waits for the programs started at construction, once: Draw calls it, and a caller that
  /// wants a broken shader reported at start-up calls it there. Throws as LinkProgram does.
  void FinishPrograms();
  /// Draws into the framebuffer bound now, which is `width`×`height` pixels with a depth buffer.
  void Draw(World& world, int width, int height);
  const SceneStats& stats() const { return stats_; }

 private:
  struct Instance {
    float model[16];
    float normal[9];
    float color[4];
  };
  struct Item {
    const GpuMesh* mesh;
    uint32_t subMesh;
    GLuint texture;
    bool transparent;
    bool inView;
    bool castsShadow;
    float depth;  // along the view direction, for back-to-front order
    Instance instance;
  };
  struct Batch {
    const GpuMesh* mesh;
    uint32_t subMesh;
    GLuint texture;
    bool transparent, inView, castsShadow;
    uint32_t first, count;
  };
  struct Frame {
    Vec3 eye, right, up, forward;
    Mat4 viewProj, lightViewProj;
    float tanX, tanY;
    float shiftX, shiftY;  // the lens shift, in shares of the half width and height
    float shadowTexelWorld;
  };

  void Collect(World& world, const Frame& f);
  void BuildBatches();
  void ShadowPass(const Frame& f);
  void SkyPass(const Frame& f);
  /// Opaque batches (front to back within a mesh) or transparent ones (back to front).
  void ColorPass(const Frame& f, bool transparent);
  void BindInstances(const Batch& b);
  Mat4 FitShadow(const Frame& f, float nearPlane, float fovY, float aspect,
                 float* texelWorld) const;

  MeshCache& meshes_;
  TextureCache& textures_;
  int shadowSize_;
  PendingProgram pending_[3];  // scene, shadow, sky: until FinishPrograms
  GLuint sceneProgram_ = 0, depthProgram_ = 0, skyProgram_ = 0;
  GLuint emptyVao_ = 0, instanceBuffer_ = 0;
  size_t instanceCapacity_ = 0;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  std::vector<Item> items_;
  std::vector<const Item*> order_;
  std::vector<Instance> instances_;
  std::vector<Batch> batches_;
  SceneStats stats_;

  struct SceneUniforms {
    GLint viewProj, lightViewProj, lightDir, lightColor, skyAmbient, groundAmbient, cameraPos,
        fogColor, fog, shadowTexel, normalOffset, shadowsOn, shadowFade, tex, shadowMap, textured;
  } su_{};
  struct SkyUniforms {
    GLint right, up, forward, tan, zenith, horizon, ground;
  } ku_{};
  GLint depthLightViewProj_ = -1;
};

}  // namespace stilts::render
