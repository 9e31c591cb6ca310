/*
 * Turns a level's JSON into a LevelData record, refusing the whole file at the first bad value.
 * SharedLevelData is the cached way in and LoadLevelData copies what it returns; on a cache miss
 * both end in ParseLevelData. That reads the level top down through small readers for positions,
 * pieces and move limits, cuts long track and finish boxes into tiles, and expands coin rows.
 * Order matters: the ground colour is read before the pieces that fall back to it, and the finish
 * line is checked once track and ramps are both in place.
 */
#include "data/level_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "data/data_cache.h"
#include "data/data_node.h"
#include "data/limits.h"

namespace stilts {

namespace {

constexpr float kMaxTileLength = 20.0f;  // long boxes are tiled: Bullet misses rays on huge ones
const Color kObstacleColor{0.93f, 0.33f, 0.25f, 1};
const Color kBoosterColor{1.0f, 0.78f, 0.1f, 1};
// Also the fallback colour of the finish section's accelerate lines.
const Color kRampColor{0.35f, 0.8f, 1.0f, 1};

// The shape is tested before any element is read, so a list of two or four numbers is reported on
// the whole value and not on one of its elements.
Vec3 Position(const DataNode& n) {
  using limits::kCoordinate;
  if (!n.json().is_array() || n.json().size() != 3) n.Fail("expected [x, y, z]");
  return {n[size_t{0}].Float(-kCoordinate, kCoordinate), n[1].Float(-kCoordinate, kCoordinate),
          n[2].Float(-kCoordinate, kCoordinate)};
}

// Tuner room is a distance, so a negative one means nothing; 0 pins the value.
MoveLimits ReadMove(const DataNode& parent) {
  MoveLimits m;
  if (!parent.Has("move")) return m;
  DataNode move = parent["move"];
  if (!move.json().is_object()) move.Fail("expected an object of distances");
  move.OnlyKeys(level_keys::kMove);
  // A key that is absent leaves its optional unset, which differs from a given 0: unset falls back
  // to other defaults, while 0 is a limit in its own right.
  auto read = [&](const char* key, std::optional<float>& to) {
    if (move.Has(key)) to = move[key].Float(0, limits::kPieceSize);
  };
  read("z", m.z);
  read("y", m.y);
  read("length", m.length);
  read("gap", m.gap);
  read("finish", m.finish);
  read("pace", m.pace);
  return m;
}

// `fallback` is the colour of a piece that names none, so it depends on which list the piece came
// from.
PieceData ReadPiece(const DataNode& n, Color fallback) {
  n.OnlyKeys(level_keys::kPiece);
  PieceData p;
  p.position = Position(n["position"]);
  DataNode size = n["size"];
  if (!size.json().is_array() || size.json().size() != 3) size.Fail("expected [x, y, z]");
  p.size = {size[size_t{0}].Float(0, limits::kPieceSize), size[1].Float(0, limits::kPieceSize),
            size[2].Float(0, limits::kPieceSize)};
  // The range above starts at 0 and so admits it; a box with a zero edge is refused here, with the
  // error on the size as a whole.
  if (p.size.x <= 0 || p.size.y <= 0 || p.size.z <= 0) size.Fail("every size must be above zero");
  p.rotation = n.Has("rotation") ? n["rotation"].Vector3() : Vec3{};
  // A missing rotation gives zeros, which pass, so the lookup of "rotation" inside the loop
  // happens only when the file has that key.
  for (float r : {p.rotation.x, p.rotation.y, p.rotation.z})
    if (r < -360 || r > 360) n["rotation"].Fail("expected angles from -360 to 360 degrees");
  p.color = n.Has("color") ? n["color"].ColorValue() : fallback;
  p.move = ReadMove(n);
  return p;
}

// A missing list counts as an empty one. The result has one record per JSON item in the same
// order, which callers use to match a record to its item by index. `max` bounds the items as
// written, before tiling.
std::vector<PieceData> ReadPieces(const DataNode& parent, const char* key, Color fallback,
                                  size_t max) {
  std::vector<PieceData> out;
  if (!parent.Has(key)) return out;
  for (const DataNode& n : parent[key].Items(max)) out.push_back(ReadPiece(n, fallback));
  return out;
}

// Splits an unrotated long box into tiles along z; the tiles count against `max`.
void Tile(const PieceData& p, std::vector<PieceData>& out, size_t max, const DataNode& where) {
  // Tiles are laid along the world's z axis, which a rotated box does not follow, so such a box
  // stays whole at any length.
  size_t n = p.rotation != Vec3{} || p.size.z <= kMaxTileLength
                 ? 1
                 : static_cast<size_t>(std::ceil(p.size.z / kMaxTileLength));
  // Tested before anything is added. With edges limited to 10000, one box makes at most 500 tiles,
  // which alone fills the track's limit of 500; one more piece is then refused.
  if (out.size() + n > max)
    where.Fail("makes more than " + std::to_string(max) + " pieces of at most " +
               std::to_string(static_cast<int>(kMaxTileLength)) + " units");
  if (n == 1) {
    out.push_back(p);
    return;
  }
  // The tiles share the length equally and fill exactly the original box. A box 50 long centred at
  // z 100 gives 3 tiles of about 16.67, centred at about 83.33, 100 and 116.67.
  float len = p.size.z / static_cast<float>(n);
  float start = p.position.z - p.size.z / 2 + len / 2;
  for (size_t i = 0; i < n; ++i) {
    // Copying the piece hands its colour and move limits to each tile.
    PieceData t = p;
    t.size.z = len;
    t.position.z = start + len * static_cast<float>(i);
    out.push_back(t);
  }
}

// A line the track never reaches is never crossed: every race of the level would end stuck.
void CheckFinishOnTrack(const LevelData& level, const DataNode& where) {
  // Needs a track with at least one piece, since front() is read unconditionally.
  float from = level.track.front().position.z, to = from;
  for (const PieceData& p : level.track) {
    // A tilted piece (a ramp) reaches at most half its diagonal either way.
    const Vec3& s = p.size;
    // For example, a tilted 3 x 4 x 12 box has a diagonal of 13 and counts as reaching 6.5 from
    // its centre, against 6 when unrotated.
    float half = p.rotation == Vec3{} ? s.z / 2 : std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) / 2;
    // One piece has to span the line by itself. With pieces over z 0 to 100 and 120 to 200, a
    // finish at 110 lies in the gap and is refused, although the message gives the range as 0 to
    // 200.
    if (p.position.z - half <= level.finishZ && level.finishZ <= p.position.z + half) return;
    from = std::min(from, p.position.z - half);
    to = std::max(to, p.position.z + half);
  }
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "the finish line at z %g does not stand on the track (it runs from z %g to %g)",
                level.finishZ, from, to);
  where.Fail(buf);
}

}  // namespace

// Returns a copy, so the caller may change it without touching the shared record.
LevelData LoadLevelData(const std::string& path) {
  return *SharedLevelData(path);
}

std::shared_ptr<const LevelData> SharedLevelData(const std::string& path) {
  return CachedData<LevelData>(path,
                               [&] { return ParseLevelData(DataNode::LoadFile(path), path); });
}

// The nodes only point into `j`, which must outlive this call; the finished record owns its data
// and keeps no reference to the JSON.
LevelData ParseLevelData(const nlohmann::json& j, const std::string& path) {
  DataNode root(&j, path, "");
  root.OnlyKeys(level_keys::kLevel);
  LevelData level;
  level.file = path;
  level.name = root["name"].String();
  level.finishZ = root["finishZ"].Float(limits::kFinishZMin, limits::kFinishZMax);
  if (root.Has("botPace"))
    level.botPace = root["botPace"].Float(limits::kBotPaceMin, limits::kBotPaceMax);
  if (root.Has("groundColor")) level.groundColor = root["groundColor"].ColorValue();
  level.move = ReadMove(root);

  using limits::kTrackPieces;
  if (!root.Has("track")) root["track"].Fail("a level needs at least one track piece");
  std::vector<PieceData> track = ReadPieces(root, "track", level.groundColor, kTrackPieces);
  // Index i names the same piece in the list and in the JSON, so a tiling error points at the box
  // that went over the limit.
  for (size_t i = 0; i < track.size(); ++i)
    Tile(track[i], level.track, kTrackPieces, root["track"][i]);
  // Catches "track": [], and guarantees the first piece that the finish check reads.
  if (level.track.empty()) root["track"].Fail("a level needs at least one track piece");
  // Ramps join the track list after its tiles and are never tiled themselves, so each takes one
  // place of the shared limit.
  for (const PieceData& p : ReadPieces(root, "ramps", kRampColor, kTrackPieces)) {
    if (level.track.size() >= kTrackPieces)
      root["ramps"].Fail("track and ramps make more than " + std::to_string(kTrackPieces) +
                         " pieces");
    level.track.push_back(p);
  }
  CheckFinishOnTrack(level, root["finishZ"]);
  level.obstacles = ReadPieces(root, "obstacles", kObstacleColor, limits::kObstacles);
  level.boosters = ReadPieces(root, "boosters", kBoosterColor, limits::kBoosters);

  if (root.Has("coins")) {
    DataNode coins = root["coins"];
    for (const DataNode& c : coins.Items(limits::kCoins)) {
      // A plain coin is handled as a row of one, so both forms share the limit check and the loop
      // below.
      size_t count = 1;
      Vec3 from, step;
      if (c.json().is_object()) {
        c.OnlyKeys(level_keys::kCoin);
        DataNode row = c["row"];
        row.OnlyKeys(level_keys::kCoinRow);
        from = Position(row["from"]);
        step = Position(row["step"]);
        count = static_cast<size_t>(row["count"].Int(1, limits::kCoinRow));
      } else {
        from = Position(c);
      }
      // Counts expanded coins, not entries: with 1950 already placed, a row of 50 fits and a row
      // of 51 is refused.
      if (level.coins.size() + count > limits::kCoins)
        c.Fail("makes more than " + std::to_string(limits::kCoins) + " coins");
      // The first coin sits at `from` itself: from [0, 1, 10] with step [0, 0, 2] and count 3
      // gives z 10, 12 and 14.
      for (size_t i = 0; i < count; ++i) level.coins.push_back(from + step * static_cast<float>(i));
    }
  }

  DataNode finish = root["finishSection"];
  if (root.Has("finishSection")) finish.OnlyKeys(level_keys::kFinishSection);
  using limits::kFinishPieces;
  if (!finish.Has("pieces"))
    finish["pieces"].Fail("the finish section must carry the racer onto the stairs");
  // Positions stay relative to the finish line; finishZ is not added here.
  std::vector<PieceData> pieces = ReadPieces(finish, "pieces", level.groundColor, kFinishPieces);
  for (size_t i = 0; i < pieces.size(); ++i)
    Tile(pieces[i], level.finishSection, kFinishPieces, finish["pieces"][i]);
  if (level.finishSection.empty())
    finish["pieces"].Fail("the finish section must carry the racer onto the stairs");
  // Lines have their own allowance of kFinishPieces, apart from the pieces', and are not tiled.
  level.accelerateLines = ReadPieces(finish, "accelerateLines", kRampColor, kFinishPieces);
  return level;
}

// Only the last extension is dropped, so "a.b.json" gives "a.b".
std::string LevelFileId(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

}  // namespace stilts
