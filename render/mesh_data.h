// Triangle meshes on the CPU side: the built-in primitives and OBJ files, in the game's
// left-handed frame. Front faces wind so that cross(b - a, c - a) points out of the surface, which
// shows as clockwise on screen (the GL state says glFrontFace(GL_CW)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace stilts::render {

struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
};

/// A range of the index list drawn with one material.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;
  Vec3 boundsMin{}, boundsMax{};
};

/// Fills `out` with the primitive called `name` ("box", "sphere", "cylinder", "capsule", "ramp",
/// "ring"); false for any other name.
bool BuildPrimitive(std::string_view name, MeshData* out);

/// Reads an OBJ file (triangulated; one sub-mesh per material in order of material index).
/// OBJ exporters write right-handed coordinates, so x is mirrored into our frame. Missing
/// normals are made flat per face. False with a one-line reason on failure or an empty mesh.
/// Material libraries ("mtllib") are read only from inside `root` (default: the OBJ's folder)
/// after links are resolved; one outside it fails the load.
bool LoadObj(const std::string& path, MeshData* out, std::string* error,
             const std::string& root = "");

/// The largest OBJ or material file read.
inline constexpr size_t kMaxObjBytes = 16u << 20;

/// `path` (relative to `root`, or absolute) with every link resolved, when that lies inside
/// `root` (itself resolved); empty otherwise.
std::string ConfinedPath(const std::string& root, const std::string& path);

}  // namespace stilts::render
