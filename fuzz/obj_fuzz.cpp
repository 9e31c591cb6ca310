// An OBJ mesh as the renderer reads it, from a file in a scratch asset folder; a material
// library outside that folder must never be opened.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/fuzz.h"
#include "render/mesh_data.h"

namespace {
const std::string& Folder() {
  static const std::string dir = [] {
    std::string d =
        (std::filesystem::temp_directory_path() / ("stilts-obj-fuzz-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(d);
    std::ofstream(d + "/ok.mtl") << "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n";
    return d;
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = Folder() + "/mesh.obj";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  stilts::render::MeshData mesh;
  std::string error;
  if (stilts::render::LoadObj(file, &mesh, &error, Folder())) {
    for (uint32_t i : mesh.indices)
      if (i >= mesh.vertices.size()) __builtin_trap();
  }
  return 0;
}
