/*
 * Turns mesh and texture names into GL objects on first request and answers later requests from a
 * map. A failure is stored as a null entry, so a bad name is tried and logged once and then costs
 * a lookup. The caches own what they hand out: entries stay until the cache is destroyed, and the
 * destructors call GL, so the context must still be current then. Mesh vertex arrays leave their
 * per-instance slots enabled but pointed at no buffer, so whoever draws has to set those first.
 */
#include "render/resources.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>

namespace stilts::render {
namespace {

// Empty when the path leaves the asset folder, through ".." or a link: nothing outside is read.
std::string Resolve(const std::string& dir, const std::string& path) {
  return ConfinedPath(dir, path);
}

std::unique_ptr<GpuMesh> Upload(const MeshData& data) {
  auto mesh = std::make_unique<GpuMesh>();
  mesh->subMeshes = data.subMeshes;
  mesh->centre = (data.boundsMin + data.boundsMax) * 0.5f;
  mesh->boundsMin = data.boundsMin;
  mesh->boundsMax = data.boundsMax;
  // The sphere sits at the middle of the box and reaches the farthest vertex, so it encloses the
  // mesh but need not be the smallest such sphere.
  for (const Vertex& v : data.vertices)
    mesh->radius = std::max(mesh->radius, Distance({v.px, v.py, v.pz}, mesh->centre));

  glGenVertexArrays(1, &mesh->vao);
  glGenBuffers(1, &mesh->vbo);
  glGenBuffers(1, &mesh->ebo);
  glBindVertexArray(mesh->vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The index buffer binding is stored in the vertex array, so it has to be made while that array
  // is bound; draws then need to bind just the array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  auto attrib = [](GLuint slot, int n, size_t offset) {
    glEnableVertexAttribArray(slot);
    glVertexAttribPointer(slot, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attrib(kAttribPosition, 3, offsetof(Vertex, px));
  attrib(kAttribNormal, 3, offsetof(Vertex, nx));
  attrib(kAttribUv, 2, offsetof(Vertex, u));
  // Per-instance slots: their buffer and offsets are pointed at when a batch is drawn.
  for (GLuint slot = kAttribModel; slot <= kAttribColor; ++slot) {
    glEnableVertexAttribArray(slot);
    glVertexAttribDivisor(slot, 1);
  }
  glBindVertexArray(0);
  return mesh;
}

}  // namespace

MeshCache::~MeshCache() {
  for (auto& [name, mesh] : meshes_) {
    if (!mesh) continue;
    glDeleteVertexArrays(1, &mesh->vao);
    glDeleteBuffers(1, &mesh->vbo);
    glDeleteBuffers(1, &mesh->ebo);
  }
}

const GpuMesh* MeshCache::Get(const std::string& name, Log& log) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second.get();
  MeshData data;
  std::unique_ptr<GpuMesh> mesh;
  std::string error;
  // Primitive names are tried first, so an OBJ file with the same name is not reached.
  if (BuildPrimitive(name, &data) || LoadObj(Resolve(assetDir_, name), &data, &error, assetDir_))
    mesh = Upload(data);
  else
    log.Warning("mesh '" + name + "' not drawn: " + error);
  return meshes_.emplace(name, std::move(mesh)).first->second.get();
}

TextureCache::~TextureCache() {
  for (auto& [path, tex] : textures_)
    if (tex) glDeleteTextures(1, &tex->id);
  if (white_) glDeleteTextures(1, &white_);
}

GLuint TextureCache::white() {
  // The first call changes the texture bound to the active unit. Scene collection asks for white
  // before any material is bound for drawing, so the calls made between draws leave the binding
  // alone.
  if (!white_) {
    const unsigned char px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

const GpuTexture* TextureCache::Get(const std::string& path, Log& log) {
  if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
  std::unique_ptr<GpuTexture> tex;
  int w = 0, h = 0, channels = 0;
  std::string file = Resolve(assetDir_, path);
  if (unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4)) {
    tex = std::make_unique<GpuTexture>();
    tex->width = w;
    tex->height = h;
    glGenTextures(1, &tex->id);
    glBindTexture(GL_TEXTURE_2D, tex->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The minifying filter below reads the mip chain; without one the texture would be incomplete
    // and would not sample its picture.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    stbi_image_free(pixels);
  } else {
    const char* why = stbi_failure_reason();
    log.Warning("texture '" + path + "' not loaded: " + (why ? why : "unreadable"));
  }
  return textures_.emplace(path, std::move(tex)).first->second.get();
}

}  // namespace stilts::render
