// Mesh files come from outside: an OBJ may not make the renderer read anything beyond its asset
// folder, whether through "..", an absolute path or a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "render/mesh_data.h"

namespace stilts::render {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";

TEST(ObjConfinement, MaterialLibrariesOutsideTheAssetFolderAreNeverRead) {
  char tmpl[] = "/tmp/stilts-obj-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path assets = root / "assets";
  fs::create_directories(assets / "models");
  std::ofstream(root / "secret.mtl") << "newmtl red\nKd 1 0 0\n";
  std::ofstream(assets / "models" / "own.mtl") << "newmtl red\nKd 1 0 0\n";
  fs::create_symlink(root / "secret.mtl", assets / "models" / "link.mtl");
  struct Case {
    std::string mtllib;
    bool loads;
  } cases[] = {
      {"own.mtl", true},
      {"../../secret.mtl", false},
      {"../../../../../../../../etc/passwd", false},
      {(root / "secret.mtl").string(), false},
      {"link.mtl", false},
      {"missing.mtl", true},  // as before: a missing library only loses the colours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mtllib);
    const fs::path obj = assets / "models" / "mesh.obj";
    std::ofstream(obj, std::ios::trunc) << "mtllib " << c.mtllib << "\n" << kTriangle;
    MeshData mesh;
    std::string error;
    EXPECT_EQ(LoadObj(obj.string(), &mesh, &error, assets.string()), c.loads) << error;
    if (c.loads) {
      EXPECT_EQ(mesh.indices.size(), 3u);
    } else {
      EXPECT_NE(error.find("lies outside"), std::string::npos) << error;
    }
  }
  // The mesh file itself: a link out of the folder resolves to nothing.
  fs::create_symlink(root / "secret.mtl", assets / "models" / "out.obj");
  EXPECT_EQ(ConfinedPath(assets.string(), "models/out.obj"), "");
  EXPECT_EQ(ConfinedPath(assets.string(), "../secret.mtl"), "");
  EXPECT_EQ(ConfinedPath(assets.string() + "/", "models/own.mtl"),
            fs::canonical(assets / "models" / "own.mtl").string());
  fs::remove_all(root);
}

}  // namespace
}  // namespace stilts::render
