// Every mesh the shipped skins name loads, fits the part it dresses and faces outward, so no skin
// shows an inside-out or oversized part on the track.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "render/mesh_data.h"
#include "skins/skin_catalog.h"

namespace stilts::render {
namespace {

// Six times the signed volume of a closed mesh; positive when its faces point out (front faces
// wind so that cross(b - a, c - a) points out of the surface).
float SignedVolume(const MeshData& m) {
  float v = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                 &c = m.vertices[m.indices[i + 2]];
    Vec3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
    v += Dot(pa, Cross(pb, pc));
  }
  return v;
}

TEST(SkinMeshes, EveryShippedSkinMeshLoadsFitsItsPartAndFacesOutward) {
  std::set<std::string> files;
  for (const SkinItem& s : LoadSkinCatalog(STILTS_ASSET_DIR)) {
    const SkinData& d = s.GetSkinData();
    for (const auto* m : {&d.center, &d.footTop, &d.footBottom, &d.footFront, &d.footBack,
                          &d.legVertical, &d.legHorizontal})
      if (*m && (*m)->name.ends_with(".obj")) files.insert((*m)->name);
  }
  ASSERT_GE(files.size(), 8u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    MeshData m;
    std::string error;
    ASSERT_TRUE(LoadObj(std::string(STILTS_ASSET_DIR) + "/" + file, &m, &error)) << error;
    for (float c : {m.boundsMin.x, m.boundsMin.y, m.boundsMin.z}) EXPECT_GE(c, -0.62f);
    for (float c : {m.boundsMax.x, m.boundsMax.y, m.boundsMax.z}) EXPECT_LE(c, 0.62f);
    EXPECT_GT(SignedVolume(m), 0.0f) << "the mesh is inside out";
  }
}

}  // namespace
}  // namespace stilts::render
