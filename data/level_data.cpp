#include "data/level_data.h"

#include <cmath>

#include "data/data_node.h"

namespace stilts {

namespace {

constexpr float kMaxTileLength = 20.0f;  // long boxes are tiled: Bullet misses rays on huge ones
const Color kObstacleColor{0.93f, 0.33f, 0.25f, 1};
const Color kBoosterColor{1.0f, 0.78f, 0.1f, 1};
const Color kRampColor{0.35f, 0.8f, 1.0f, 1};

PieceData ReadPiece(const DataNode& n, Color fallback) {
  PieceData p;
  p.position = n["position"].Vector3();
  p.size = n["size"].Vector3();
  if (p.size.x <= 0 || p.size.y <= 0 || p.size.z <= 0)
    n["size"].Fail("every size must be above zero");
  p.rotation = n.Vector3("rotation", {});
  p.color = n.Has("color") ? n["color"].ColorValue() : fallback;
  return p;
}

std::vector<PieceData> ReadPieces(const DataNode& parent, const char* key, Color fallback) {
  std::vector<PieceData> out;
  if (!parent.Has(key)) return out;
  for (const DataNode& n : parent[key].Items()) out.push_back(ReadPiece(n, fallback));
  return out;
}

// Splits an unrotated long box into tiles along z.
void Tile(const PieceData& p, std::vector<PieceData>& out) {
  if (p.rotation != Vec3{} || p.size.z <= kMaxTileLength) {
    out.push_back(p);
    return;
  }
  int n = static_cast<int>(std::ceil(p.size.z / kMaxTileLength));
  float len = p.size.z / static_cast<float>(n);
  float start = p.position.z - p.size.z / 2 + len / 2;
  for (int i = 0; i < n; ++i) {
    PieceData t = p;
    t.size.z = len;
    t.position.z = start + len * static_cast<float>(i);
    out.push_back(t);
  }
}

}  // namespace

LevelData LoadLevelData(const std::string& path) {
  nlohmann::json j = DataNode::LoadFile(path);
  DataNode root(&j, path, "");
  LevelData level;
  level.file = path;
  level.name = root["name"].String();
  level.finishZ = root["finishZ"].Float(10, 5000);
  if (root.Has("groundColor")) level.groundColor = root["groundColor"].ColorValue();

  for (const PieceData& p : ReadPieces(root, "track", level.groundColor)) Tile(p, level.track);
  if (level.track.empty()) root["track"].Fail("a level needs at least one track piece");
  for (const PieceData& p : ReadPieces(root, "ramps", kRampColor)) level.track.push_back(p);
  level.obstacles = ReadPieces(root, "obstacles", kObstacleColor);
  level.boosters = ReadPieces(root, "boosters", kBoosterColor);

  if (root.Has("coins")) {
    for (const DataNode& c : root["coins"].Items()) {
      if (!c.Has("row")) {
        level.coins.push_back(c.Vector3());
        continue;
      }
      DataNode row = c["row"];
      Vec3 from = row["from"].Vector3(), step = row["step"].Vector3();
      int count = row["count"].Int(1, 100);
      for (int i = 0; i < count; ++i) level.coins.push_back(from + step * static_cast<float>(i));
    }
  }

  DataNode finish = root["finishSection"];
  for (const PieceData& p : ReadPieces(finish, "pieces", level.groundColor))
    Tile(p, level.finishSection);
  if (level.finishSection.empty())
    finish["pieces"].Fail("the finish section must carry the racer onto the stairs");
  level.accelerateLines = ReadPieces(finish, "accelerateLines", kRampColor);
  return level;
}

}  // namespace stilts
