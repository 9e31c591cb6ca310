// Level data records: the track, overhead obstacles, coins, boost pads, the finish line and the
// finish section, as read from assets/levels/*.json.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"

namespace stilts {

/// How far the level tuner may move a value, in metres: a bar's "z" and "y", a pad's "length",
/// the "gap" before a track piece; and on the level, the "finish" line's z (the level's length)
/// and the bots' "pace" (a share, pinned unless given). Unset values fall back to the level's,
/// then the tuner's own.
struct MoveLimits {
  std::optional<float> z, y, length, gap, finish, pace;
};

/// A box in the level: track tile, ramp, obstacle bar, boost pad or finish-section piece.
struct PieceData {
  Vec3 position;
  Vec3 size{1, 1, 1};
  Vec3 rotation;  // Euler degrees
  Color color{0.55f, 0.6f, 0.65f, 1};
  MoveLimits move;
};

struct LevelData {
  std::string file;
  std::string name;
  float finishZ = 0;
  /// The bots' drive (torque and push) on this level, as a share of their tuning: the early
  /// levels hold the bots back so that a newcomer can win them.
  float botPace = 1;
  Color groundColor{0.45f, 0.75f, 0.45f, 1};
  std::vector<PieceData> track;
  std::vector<PieceData> obstacles;
  std::vector<Vec3> coins;
  std::vector<PieceData> boosters;
  /// Positions relative to the finish line (x, y, z - finishZ).
  std::vector<PieceData> finishSection;
  std::vector<PieceData> accelerateLines;
  /// The level's own defaults for its pieces' "move".
  MoveLimits move;
};

/// The members a level file may have, object by object; any other is refused as a misspelling
/// (a level with "obstacle" for "obstacles" would play with no walls). Tools that write levels
/// write only these.
namespace level_keys {
inline const std::vector<std::string_view> kLevel = {
    "name",     "finishZ", "groundColor",   "track",   "ramps", "obstacles",
    "boosters", "coins",   "finishSection", "botPace", "move"};
/// A box: track, ramp, obstacle, boost pad, finish-section piece or line.
inline const std::vector<std::string_view> kPiece = {"position", "size", "rotation", "color",
                                                     "move"};
/// How far the tuner may move a piece's values ("move", on the level or a piece).
/// "finish" and "pace": on the level only, how far the finish line and the bots' pace may move.
inline const std::vector<std::string_view> kMove = {"z", "y", "length", "gap", "finish", "pace"};
/// A coin is [x, y, z] or an object holding a row.
inline const std::vector<std::string_view> kCoin = {"row"};
inline const std::vector<std::string_view> kCoinRow = {"from", "step", "count"};
inline const std::vector<std::string_view> kFinishSection = {"pieces", "accelerateLines"};
}  // namespace level_keys

/// What the event log and the calibration name a level file by: its name without the folder and
/// ".json" ("assets/levels/05-narrow-gaps.json" is "05-narrow-gaps").
std::string LevelFileId(const std::string& path);

/// Reads one level file; throws DataError naming the file and the JSON path of a bad value. The
/// record is made once for the process while the file stays unchanged (data/data_cache.h).
LevelData LoadLevelData(const std::string& path);
/// The same record, shared rather than copied.
std::shared_ptr<const LevelData> SharedLevelData(const std::string& path);
/// The same from parsed JSON, `path` naming it in errors.
LevelData ParseLevelData(const nlohmann::json& json, const std::string& path);

}  // namespace stilts
