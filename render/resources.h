// GPU copies of meshes and textures, made on first use and kept for the window's lifetime.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "render/gl.h"
#include "render/mesh_data.h"

namespace stilts::render {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::vector<SubMesh> subMeshes;
  Vec3 centre{};  // bounding sphere in mesh space
  float radius = 0;
  Vec3 boundsMin{}, boundsMax{};  // box in mesh space
};

/// Vertex attribute slots shared by the scene shaders and the mesh layouts.
enum AttribSlot : GLuint {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribUv = 2,
  kAttribModel = 3,      // 4 slots: model matrix columns (per instance)
  kAttribNormalMat = 7,  // 3 slots: normal matrix columns (per instance)
  kAttribColor = 10,     // per instance
};

class MeshCache {
 public:
  explicit MeshCache(std::string assetDir) : assetDir_(std::move(assetDir)) {}
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  /// The mesh called `name` (a primitive or an OBJ path inside the asset folder); nullptr when it
  /// cannot be made, logged once per name.
  const GpuMesh* Get(const std::string& name, Log& log);

 private:
  std::string assetDir_;
  std::unordered_map<std::string, std::unique_ptr<GpuMesh>> meshes_;
};

struct GpuTexture {
  GLuint id = 0;
  int width = 0, height = 0;
};

class TextureCache {
 public:
  explicit TextureCache(std::string assetDir) : assetDir_(std::move(assetDir)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// The texture at `path` inside the asset folder, or nullptr when it cannot be read (logged
  /// once per path). Rows are stored top row first: samplers flip v.
  const GpuTexture* Get(const std::string& path, Log& log);
  /// A 1×1 white texture for untextured materials.
  GLuint white();

 private:
  std::string assetDir_;
  std::unordered_map<std::string, std::unique_ptr<GpuTexture>> textures_;
  GLuint white_ = 0;
};

}  // namespace stilts::render
