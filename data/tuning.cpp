/*
 * Turns the tuning JSON into one Tuning record. Tables pair a key with a member pointer and a
 * range, and ReadFloats walks such a table both to reject unknown keys and to fill the fields,
 * starting from the defaults already in the record. ParseTuning goes through the sections in turn
 * and reads by hand what a float table cannot hold: vectors, whole numbers and lists. The player
 * must be read before the bots, which start from its values. LoadTuning puts a cache in front of
 * the parse.
 */
#include "data/tuning.h"

#include "data/data_cache.h"
#include "data/data_node.h"
#include "data/limits.h"

namespace stilts {

namespace {

// Each tuning value is declared once: its key, its field, its range and what it means.
template <class Record>
struct FloatTunable {
  const char* key;
  // A pointer to member lets ReadFloats write the field without naming it, so several tables can
  // fill different parts of the same record, as the gauge, camera and stair tables do with Tuning.
  float Record::*field;
  float min, max;
  const char* description;
};

// Reads the table's values; any member that is neither in the table nor in `others` is an
// error, so a misspelt key cannot leave its default in place unnoticed.
template <class Record, size_t N>
void ReadFloats(const DataNode& n, Record& r, const FloatTunable<Record> (&table)[N],
                std::vector<std::string_view> others = {}) {
  // The list was taken by value, so the table's keys are added to a local copy. This has to come
  // before OnlyKeys, or the table's own keys would be refused.
  for (const auto& t : table) others.push_back(t.key);
  n.OnlyKeys(others);
  // The field's present value is handed over as the fallback, so the record must arrive filled in,
  // either with the struct's defaults or with another racer's values.
  for (const auto& t : table) r.*t.field = n.Float(t.key, r.*t.field, t.min, t.max);
}

// An optional [x, y, z] with every part in [min, max].
Vec3 Bounded(const DataNode& n, const char* key, Vec3 fallback, float min, float max) {
  // The fallback is returned as it is; the range applies only to values from the file.
  if (!n.Has(key)) return fallback;
  DataNode v = n[key];
  // The shape is checked before the parts are indexed, so a list of two or four numbers is
  // reported against the whole key.
  if (!v.json().is_array() || v.json().size() != 3) v.Fail("expected [x, y, z]");
  return {v[size_t{0}].Float(min, max), v[1].Float(min, max), v[2].Float(min, max)};
}

// A start mark on the track, behind any finish line.
Vec3 StartMark(const DataNode& m) {
  using namespace limits;
  // Unlike Bounded there is no fallback: a mark that is listed must give all three parts.
  if (!m.json().is_array() || m.json().size() != 3) m.Fail("expected [x, y, z]");
  return {m[size_t{0}].Float(-kStartMarkX, kStartMarkX), m[1].Float(kStartMarkYMin, kStartMarkYMax),
          m[2].Float(-kStartMarkZ, kStartMarkZ)};
}

// minSize must stay above zero: the forward force divides by the leg size.
constexpr FloatTunable<RacerTuning> kRacerTunables[] = {
    {"maxSize", &RacerTuning::maxSize, 0.5f, 10, "leg size reached while the finger is held"},
    {"minSize", &RacerTuning::minSize, 0.05f, 10, "leg size shrunk back to; above zero"},
    {"size", &RacerTuning::size, 0.05f, 10, "leg size at scene start"},
    {"scaleDownSpeed", &RacerTuning::scaleDownSpeed, 0.001f, 1, "shrink step per frame"},
    {"acceleration", &RacerTuning::acceleration, 0, 1000, "torque about +x per physics step"},
    {"force", &RacerTuning::force, 0, 1000, "forward force, divided by the leg size"},
    {"maxSizeMesh", &RacerTuning::maxSizeMesh, 0.05f, 10, "mesh scale of full legs"},
    {"minSizeMesh", &RacerTuning::minSizeMesh, 0.05f, 10, "mesh scale of minimal legs"},
    {"boosterTorqueMultiplier", &RacerTuning::boosterTorqueMultiplier, 0, 1000,
     "torque added on a boost pad"},
    {"boosterForceMultiplier", &RacerTuning::boosterForceMultiplier, 0, 1000,
     "forward force on a boost pad"},
    {"boosterMaxSpeedMultiplier", &RacerTuning::boosterMaxSpeedMultiplier, 0.1f, 10,
     "spin cap factor on a boost pad"},
};

constexpr FloatTunable<BodyTuning> kBodyTunables[] = {
    {"mass", &BodyTuning::mass, 0.01f, 1000,
     "racer mass; the perfect start's push is divided by it"},
    {"legReach", &BodyTuning::legReach, 0.1f, 10, "centre to foot at leg size 1"},
    {"legThickness", &BodyTuning::legThickness, 0.01f, 2, "width of the leg boxes"},
    {"friction", &BodyTuning::friction, 0, 5, "grip on the track"},
    {"linearDamping", &BodyTuning::linearDamping, 0, 1, "speed lost per second (air drag)"},
    {"angularDamping", &BodyTuning::angularDamping, 0, 1, "spin lost per second"},
};

constexpr FloatTunable<Tuning> kGaugeTunables[] = {
    {"speed", &Tuning::gaugeSpeed, 1, 1000, "needle swing, degrees per second"},
    // At least 63 so the whole perfect band lies inside the swing.
    {"maxAngle", &Tuning::gaugeMaxAngle, 63, 360, "width of the swing in degrees"},
};

constexpr FloatTunable<Tuning> kCameraTunables[] = {
    {"followSpeed", &Tuning::cameraFollowSpeed, 0, 100, "share of the distance covered per second"},
    {"lookSpeed", &Tuning::cameraLookSpeed, 0, 100, "share of the turn covered per second"},
    {"fieldOfView", &Tuning::cameraFieldOfView, 20, 120, "vertical view angle in degrees (9:16)"},
    {"startShiftX", &Tuning::cameraStartShiftX, -1, 1, "before a race: picture moved right"},
    {"startShiftY", &Tuning::cameraStartShiftY, -1, 1, "before a race: picture moved up"},
    {"raceShiftX", &Tuning::cameraRaceShiftX, -1, 1, "in a race: picture moved right"},
    {"raceShiftY", &Tuning::cameraRaceShiftY, -1, 1, "in a race: picture moved up"},
};

// With the defaults, first 1.0 and step 0.2, the 20th block is 1.0 + 19 * 0.2 = 4.8 high.
constexpr FloatTunable<Tuning> kStairTunables[] = {
    {"first", &Tuning::stairFirst, 0.1f, 50, "multiplier (and height) of the first block"},
    {"step", &Tuning::stairStep, 0, 10, "each further block this much higher"},
    {"depth", &Tuning::stairDepth, 0.5f, 20, "length of a block along the track"},
    {"offset", &Tuning::stairOffset, 0, 200, "finish line to the first block"},
    {"base", &Tuning::stairBase, -50, 50, "height of the blocks' bottom from the track's"},
    {"wall", &Tuning::stairWall, 0, 10,
     "walls between blocks this much over the higher one, so a racer stays where it lands"},
    {"wallThickness", &Tuning::stairWallThickness, 0.05f, 2, "thickness of those walls"},
};

// The base comes in by value, so the caller's record stays as it was and can serve as the base for
// several racers.
RacerTuning ReadRacer(const DataNode& n, RacerTuning base) {
  ReadFloats(n, base, kRacerTunables);
  // Compared after the merge, so inherited values count too: a player with maxSize 0.5 and no
  // minSize keeps the default 1.0 and fails here, though each value is within its own range.
  if (base.minSize > base.maxSize) n["minSize"].Fail("must not exceed maxSize");
  return base;
}

}  // namespace

Tuning LoadTuning(const std::string& assetDir) {
  std::string file = assetDir + "/tuning.json";
  // The dereference copies the cached record into the return value, so a caller that changes its
  // Tuning does not change the cached one.
  return *CachedData<Tuning>(assetDir,
                             [&] { return ParseTuning(DataNode::LoadFile(file), file, assetDir); });
}

Tuning ParseTuning(const nlohmann::json& j, const std::string& file, const std::string& assetDir) {
  DataNode root(&j, file, "");
  Tuning t;
  // A new top-level section must be added to this list as well as read below, or files that use it
  // are rejected.
  root.OnlyKeys({"body", "player", "bots", "startMarks", "gauge", "camera", "stairs", "trackWidth",
                 "coinValue", "levels", "alternativeLevels"});

  DataNode body = root["body"];
  // The two vectors are read by Bounded, so their keys are named here to get past the check on
  // unknown keys.
  ReadFloats(body, t.body, kBodyTunables, {"body", "foot"});
  t.body.body = Bounded(body, "body", t.body.body, 0.01f, 10);
  t.body.foot = Bounded(body, "foot", t.body.foot, 0.01f, 10);

  t.player = ReadRacer(root["player"], t.player);
  DataNode bots = root["bots"];
  if (bots.size() != 3) bots.Fail("expected three bots");
  // A bot starts from the player's finished values, not the struct's defaults: with force 15 for
  // the player, a bot that leaves force out also gets 15.
  for (const DataNode& b : bots.Items()) t.bots.push_back(ReadRacer(b, t.player));

  DataNode marks = root["startMarks"];
  // One mark for the player plus one for each of the three bots; a change to the bot count has to
  // change both checks.
  if (marks.size() != 4) marks.Fail("expected four start marks (player, then three bots)");
  for (const DataNode& m : marks.Items()) t.startMarks.push_back(StartMark(m));

  ReadFloats(root["gauge"], t, kGaugeTunables);

  DataNode cam = root["camera"];
  t.cameraOffset = Bounded(cam, "offset", t.cameraOffset, -100, 100);
  ReadFloats(cam, t, kCameraTunables, {"offset"});

  DataNode stairs = root["stairs"];
  ReadFloats(stairs, t, kStairTunables, {"count"});
  // A whole number does not fit the float table, so it is read separately and its key passed as an
  // extra above.
  t.stairCount = stairs.Int("count", t.stairCount, 1, 200);
  t.trackWidth = root.Float("trackWidth", t.trackWidth, 2, 100);
  // Coins a track coin pays the player's racer.
  t.coinValue = root.Int("coinValue", t.coinValue, 0, 1000);

  DataNode levels = root["levels"];
  if (levels.size() == 0) levels.Fail("needs at least one level");
  for (const DataNode& l : levels.Items(limits::kLevels)) t.levels.push_back(l.AssetPath(assetDir));
  for (const DataNode& l : root["alternativeLevels"].Items(limits::kLevels))
    t.alternativeLevels.push_back(l.AssetPath(assetDir));
  // Tests the filled list, so it catches a section that yields no entries, whatever the reason.
  if (t.alternativeLevels.empty())
    root["alternativeLevels"].Fail("needs one level: it replaces the first when the flag is on");
  return t;
}

}  // namespace stilts
