/*
 * Builds indexed triangle meshes in memory, either from small shape generators or from OBJ text
 * parsed by tinyobjloader. The generators append vertices and indices to one MeshData, and Finish
 * then settles winding, the single sub-mesh and the bounds. LoadObj first gathers the OBJ and its
 * material text through ReadSmall and ConfinedPath, then merges equal corners, mirrors x, groups
 * triangles by material and makes flat normals where the file lacks them. Both entry points fill a
 * local mesh and move it to the caller at the end, so a failure leaves the caller's mesh as it
 * was.
 */
#include "render/mesh_data.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace stilts::render {
namespace {

// Must stay in step with nothing else: Lathe and Disc both derive their vertex and index counts
// from it, so wall and cap rims meet at the same angles.
constexpr int kSegments = 20;  // around the y axis of round primitives
// Has to be even, because RoundedLathe takes ring kRings / 2 as the equator.
constexpr int kRings = 12;     // pole to pole of spheres and capsule caps

void Push(MeshData& m, Vec3 p, Vec3 n, float u, float v) {
  m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
}

Vec3 Pos(const Vertex& v) {
  return {v.px, v.py, v.pz};
}
Vec3 Nrm(const Vertex& v) {
  return {v.nx, v.ny, v.nz};
}

// Generators below emit triangles in whichever order is convenient; this turns every triangle so
// its face normal agrees with its vertex normals.
void FixWinding(MeshData& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    Vec3 face = Cross(Pos(b) - Pos(a), Pos(c) - Pos(a));
    // The three vertex normals are summed so that a smooth surface is judged by its average
    // direction. A triangle without area gives 0 and keeps its order.
    if (Dot(face, Nrm(a) + Nrm(b) + Nrm(c)) < 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

// Call once, after all the geometry is in: it replaces the sub-mesh list with one range over every
// index. The bounds start inside out, so the first vertex sets both ends.
void Finish(MeshData& m) {
  FixWinding(m);
  m.subMeshes = {SubMesh{0, static_cast<uint32_t>(m.indices.size())}};
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vertex& v : m.vertices) {
    lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
    hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
  }
  m.boundsMin = lo;
  m.boundsMax = hi;
}

// Corners must follow the outline, in either direction, because the split runs along the a-c
// diagonal. Each quad has its own four vertices, which keeps edges between faces hard.
void Quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  Push(m, a, n, 0, 0);
  Push(m, b, n, 1, 0);
  Push(m, c, n, 1, 1);
  Push(m, d, n, 0, 1);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void Box(MeshData& m) {
  struct Face {
    Vec3 n, u, v;
  };
  const Face faces[] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  for (const Face& f : faces) {
    // Half vectors give a unit cube about the origin. For the +x face the first corner is (0.5, 0,
    // 0) - (0, 0, -0.5) - (0, 0.5, 0) = (0.5, -0.5, 0.5).
    Vec3 c = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
    Quad(m, c - u - v, c + u - v, c + u + v, c - u + v, f.n);
  }
}

// Rings of a lathe around y: each ring is (radius, y, normal-y share); consecutive rings are
// joined by a strip of quads.
struct Ring {
  float radius, y, ny, nr;  // normal = (nr·cos, ny, nr·sin)
  // Texture v shared by the whole ring; u runs around it.
  float v;
};

// Each ring gets kSegments + 1 = 21 vertices. The last lies where the first does but has u = 1
// instead of 0; without it the final quad would squeeze the whole texture backwards into one
// segment.
void Lathe(MeshData& m, const std::vector<Ring>& rings) {
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (const Ring& r : rings)
    for (int s = 0; s <= kSegments; ++s) {
      float phi = 2 * kPi * s / kSegments;
      float c = std::cos(phi), sn = std::sin(phi);
      Push(m, {r.radius * c, r.y, r.radius * sn}, {r.nr * c, r.ny, r.nr * sn},
           static_cast<float>(s) / kSegments, r.v);
    }
  const uint32_t row = kSegments + 1;
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    // The threshold stands in for zero, since the sine at a pole may come out as a tiny number.
    if (rings[i].radius < 1e-6f && rings[i + 1].radius < 1e-6f) continue;
    for (uint32_t s = 0; s < kSegments; ++s) {
      uint32_t a = base + static_cast<uint32_t>(i) * row + s, b = a + 1, c = a + row, d = c + 1;
      // Triangle a, c, b has its edge a-b on the upper ring and b, c, d has c-d on the lower one.
      // At a pole that edge shrinks to a point, so the matching triangle is left out.
      if (rings[i].radius > 1e-6f) m.indices.insert(m.indices.end(), {a, c, b});
      if (rings[i + 1].radius > 1e-6f) m.indices.insert(m.indices.end(), {b, c, d});
    }
  }
}

// A cap of radius 0.5 as a fan around its centre. It repeats the rim instead of reusing the wall's
// vertices, because the cap's normals point along y and the wall's point outwards.
void Disc(MeshData& m, float y, float ny) {
  uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  Push(m, {0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
  for (int s = 0; s <= kSegments; ++s) {
    float phi = 2 * kPi * s / kSegments;
    float c = std::cos(phi), sn = std::sin(phi);
    Push(m, {0.5f * c, y, 0.5f * sn}, {0, ny, 0}, 0.5f + 0.5f * c, 0.5f + 0.5f * sn);
  }
  for (uint32_t s = 0; s < kSegments; ++s)
    m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

// A hemisphere-capped lathe: `halfLength` is the straight part's half height.
void RoundedLathe(MeshData& m, float halfLength) {
  std::vector<Ring> rings;
  for (int i = 0; i <= kRings; ++i) {
    float theta = kPi * i / kRings;  // 0 at the top pole
    float s = std::sin(theta), c = std::cos(theta);
    float v = 1.0f - static_cast<float>(i) / kRings;
    if (halfLength > 0 && i == kRings / 2) {
      // Duplicate the equator so the straight part gets its own strip.
      rings.push_back({0.5f, halfLength, 0, 1, v});
      rings.push_back({0.5f, -halfLength, 0, 1, v});
      continue;
    }
    // The upper cap moves up and the lower one down by `halfLength`. A capsule's 0.5 puts the
    // poles at y = 1 and -1, while 0 leaves a sphere of diameter 1.
    float y = 0.5f * c + (i < kRings / 2 ? halfLength : -halfLength);
    rings.push_back({0.5f * s, y, c, s, v});
  }
  Lathe(m, rings);
}

void Ramp(MeshData& m) {
  const float h = 0.5f;
  Quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // bottom
  Quad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});  // back wall
  // The slope drops from the top of the back wall at -z to the floor at +z, so its normal leans
  // equally towards +y and +z.
  Vec3 slope = Normalized(Vec3{0, 1, 1});
  Quad(m, {-h, h, -h}, {h, h, -h}, {h, -h, h}, {-h, -h, h}, slope);
  // Both sides use the same corner order, whose cross product is (1, 0, 0). That suits the +x
  // side; FixWinding turns the -x one.
  for (float x : {-h, h}) {
    Vec3 n{x > 0 ? 1.0f : -1.0f, 0, 0};
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    Push(m, {x, -h, -h}, n, 0, 0);
    Push(m, {x, h, -h}, n, 0, 1);
    Push(m, {x, -h, h}, n, 1, 0);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  }
}

// An OBJ corner indexes position, normal and texture coordinate separately, while a mesh has one
// index for all three. Corners share a vertex when the whole triple matches, so a cube corner with
// three normals becomes three vertices.
struct ObjKey {
  int v, n, t;
  bool operator==(const ObjKey&) const = default;
};
// Products are taken in size_t, where the -1 of an absent index wraps harmlessly. Collisions cost
// time but cannot merge corners, since equality compares all three fields.
struct ObjKeyHash {
  size_t operator()(const ObjKey& k) const {
    return (static_cast<size_t>(k.v) * 73856093u) ^ (static_cast<size_t>(k.n) * 19349663u) ^
           (static_cast<size_t>(k.t) * 83492791u);
  }
};

}  // namespace

bool BuildPrimitive(std::string_view name, MeshData* out) {
  MeshData m;
  if (name == "box") {
    Box(m);
  } else if (name == "sphere") {
    RoundedLathe(m, 0);
  } else if (name == "capsule") {
    RoundedLathe(m, 0.5f);
  } else if (name == "cylinder") {
    // Two rings make the wall with level normals, and the discs close it with vertical ones, so
    // the rim shades as a sharp edge.
    Lathe(m, {{0.5f, 0.5f, 0, 1, 1}, {0.5f, -0.5f, 0, 1, 0}});
    Disc(m, 0.5f, 1);
    Disc(m, -0.5f, -1);
  } else if (name == "ramp") {
    Ramp(m);
  } else if (name == "ring") {
    // A flat band facing up, a unit across: a marker laid on the track.
    Lathe(m, {{0.5f, 0, 1, 0, 0}, {0.36f, 0, 1, 0, 1}});
  } else {
    return false;
  }
  Finish(m);
  *out = std::move(m);
  return true;
}

// Links are resolved on both sides before comparing. The target need not exist: weakly_canonical
// resolves the part that does and normalises the rest. Any filesystem error gives an empty result.
std::string ConfinedPath(const std::string& root, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return {};
  // A trailing slash leaves an empty last component, which would match no component of a file
  // below the root.
  if (base.filename().empty()) base = base.parent_path();
  fs::path target =
      fs::weakly_canonical(fs::path(path).is_absolute() ? fs::path(path) : base / path, ec);
  if (ec) return {};
  // Compares whole path components rather than text, so root /a/b accepts /a/b/c but not /a/bc.
  auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  return b == base.end() ? target.string() : std::string();
}

namespace {
// A whole small regular file, or nothing.
std::optional<std::string> ReadSmall(const std::string& path, std::string* error) {
  std::error_code ec;
  // Empty is what ConfinedPath returns for a refusal, so its result can be passed straight in.
  if (path.empty()) {
    *error = "the path leads out of the asset folder";
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = path + ": not a readable file";
    return std::nullopt;
  }
  // Checked before reading, so an oversized file is not loaded. If the size query fails, file_size
  // returns the largest value of its type and the file is refused here too.
  if (std::filesystem::file_size(path, ec) > kMaxObjBytes) {
    *error = path + ": larger than " + std::to_string(kMaxObjBytes) + " bytes";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // Catches a file that did not open. An empty file sets the fail state on `s`, not on `in`, and
  // so returns an empty string.
  if (!in) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  return s.str();
}
}  // namespace

bool LoadObj(const std::string& path, MeshData* out, std::string* error, const std::string& root) {
  namespace fs = std::filesystem;
  const std::string dir = root.empty() ? fs::path(path).parent_path().string() : root;
  std::optional<std::string> obj = ReadSmall(path, error);
  if (!obj) return false;
  // The material libraries are read here, each only if it lies inside `dir` once links are
  // resolved: the OBJ is outside data and must not name any file on the machine.
  std::string mtl;
  std::istringstream lines(*obj);
  const fs::path objDir = fs::path(path).parent_path();
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 7, "mtllib ") != 0) continue;
    std::istringstream names(line.substr(start + 7));
    for (std::string name; names >> name;) {
      // Names are relative to the OBJ's folder, while the limit is `dir`, which may be a folder
      // further up.
      std::string file = ConfinedPath(dir, (objDir / name).string());
      if (file.empty()) {
        *error = path + ": mtllib '" + name.substr(0, 60) + "' lies outside " + dir;
        return false;
      }
      std::string why;
      // A library that cannot be read is passed over and the geometry still loads. The added
      // newline keeps the last line of one library from running into the next.
      if (auto text = ReadSmall(file, &why)) mtl += *text + "\n";
    }
  }
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  config.vertex_color = false;
  // Parsing from strings means the parser opens no files itself; it sees just the material text
  // gathered above.
  if (!reader.ParseFromString(*obj, mtl, config)) {
    std::string e = reader.Error();
    while (!e.empty() && (e.back() == '\n' || e.back() == '\r')) e.pop_back();
    if (auto nl = e.find('\n'); nl != std::string::npos) e.resize(nl);
    *error = e.empty() ? "cannot read " + path : e;
    return false;
  }
  const tinyobj::attrib_t& at = reader.GetAttrib();
  MeshData m;
  std::unordered_map<ObjKey, uint32_t, ObjKeyHash> unique;
  // The map is ordered, which fixes the sub-mesh order; faces without a material have index -1 and
  // come first.
  std::map<int, std::vector<uint32_t>> byMaterial;  // material index -> triangle list
  bool needFlatNormals = false;

  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    const auto& mesh = shape.mesh;
    size_t offset = 0;
    for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
      size_t count = mesh.num_face_vertices[f];
      if (count != 3) {
        // Skipped faces still own entries in the index list, so the offset has to move past them.
        offset += count;
        continue;
      }
      int material = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
      uint32_t tri[3];
      for (size_t k = 0; k < 3; ++k) {
        const tinyobj::index_t& idx = mesh.indices[offset + k];
        ObjKey key{idx.vertex_index, idx.normal_index, idx.texcoord_index};
        // The proposed index is the slot that push_back fills below. When the corner is already
        // known, the existing index is kept and nothing is added.
        auto [it, inserted] = unique.try_emplace(key, static_cast<uint32_t>(m.vertices.size()));
        if (inserted) {
          Vertex v{};
          if (idx.vertex_index < 0 ||
              3 * static_cast<size_t>(idx.vertex_index) + 2 >= at.vertices.size()) {
            *error = path + ": vertex index out of range";
            return false;
          }
          v.px = -at.vertices[3 * idx.vertex_index];
          v.py = at.vertices[3 * idx.vertex_index + 1];
          v.pz = at.vertices[3 * idx.vertex_index + 2];
          if (idx.normal_index >= 0 &&
              3 * static_cast<size_t>(idx.normal_index) + 2 < at.normals.size()) {
            v.nx = -at.normals[3 * idx.normal_index];
            v.ny = at.normals[3 * idx.normal_index + 1];
            v.nz = at.normals[3 * idx.normal_index + 2];
          } else {
            // One corner without a normal is enough to make the whole mesh flat shaded, including
            // faces that came with normals.
            needFlatNormals = true;
          }
          if (idx.texcoord_index >= 0 &&
              2 * static_cast<size_t>(idx.texcoord_index) + 1 < at.texcoords.size()) {
            v.u = at.texcoords[2 * idx.texcoord_index];
            v.v = at.texcoords[2 * idx.texcoord_index + 1];
          }
          m.vertices.push_back(v);
        }
        tri[k] = it->second;
      }
      // Mirroring x turns the winding inside out; swap two corners to put it back.
      auto& list = byMaterial[material];
      list.insert(list.end(), {tri[0], tri[2], tri[1]});
      offset += count;
    }
  }
  for (auto& [material, list] : byMaterial) {
    // Takes the index count before the append as the start: lists of 6 and 9 indices give ranges
    // {0, 6} and {6, 9}.
    m.subMeshes.push_back(
        {static_cast<uint32_t>(m.indices.size()), static_cast<uint32_t>(list.size())});
    m.indices.insert(m.indices.end(), list.begin(), list.end());
  }
  if (m.indices.empty()) {
    *error = path + ": no triangles";
    return false;
  }
  if (needFlatNormals) {
    // Un-shared corners so every face gets its own normal.
    MeshData flat;
    // The ranges stay valid because flattening keeps the number and order of indices and changes
    // just the vertices they name. Two triangles sharing an edge go from 4 vertices to 6.
    flat.subMeshes = m.subMeshes;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      Vertex a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
             c = m.vertices[m.indices[i + 2]];
      // Relies on the corner swap above: with the winding already put back, the cross product
      // points out of the surface.
      Vec3 n = Normalized(Cross(Pos(b) - Pos(a), Pos(c) - Pos(a)));
      for (Vertex* v : {&a, &b, &c}) {
        v->nx = n.x;
        v->ny = n.y;
        v->nz = n.z;
        flat.indices.push_back(static_cast<uint32_t>(flat.vertices.size()));
        flat.vertices.push_back(*v);
      }
    }
    m.vertices = std::move(flat.vertices);
    m.indices = std::move(flat.indices);
  }
  // Measured after mirroring, so the box fits the stored positions. Finish is not used here
  // because it would replace the per-material ranges with one.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vertex& v : m.vertices) {
    lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
    hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
  }
  m.boundsMin = lo;
  m.boundsMax = hi;
  *out = std::move(m);
  return true;
}

}  // namespace stilts::render
