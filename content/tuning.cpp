/*
 * Reads tuning.json from the asset directory into a Tuning, checking ranges and list sizes on the
 * way. Each number is read with the value already in the struct as its fallback. The racers are
 * layered: the player starts from the built-in defaults and each bot starts from the finished
 * player, so the player has to be read before the bots. Lists of the wrong length are refused
 * through the node concerned.
 */
#include "content/tuning.h"

#include "core/data_error.h"

namespace stilts {

namespace {

// Ties a JSON key to a RacerTuning member and its allowed range. The member pointer lets one loop
// read every entry, so a new float tunable needs just a row in the table.
struct FloatTunable {
  const char* key;
  float RacerTuning::*field;
  float min, max;
  const char* description;
};

// minSize must stay above zero: the forward force divides by the leg size.
constexpr FloatTunable kRacerTunables[] = {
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

// Takes `base` by value, so the caller's copy stays as it was while the table's entries overwrite
// this one.
RacerTuning ReadRacer(const DataNode& n, RacerTuning base) {
  for (const auto& t : kRacerTunables) base.*t.field = n.Float(t.key, base.*t.field, t.min, t.max);
  // Each range is checked alone above, so minSize 2 with maxSize 1 would pass there. This compares
  // the merged values, and so also catches a bot whose own maxSize falls below the minSize it
  // inherited.
  if (base.minSize > base.maxSize) n["minSize"].Fail("must not exceed maxSize");
  return base;
}

}  // namespace

Tuning LoadTuning(const std::string& assetDir) {
  std::string file = assetDir + "/tuning.json";
  nlohmann::json j = DataNode::LoadFile(file);
  // The node points into `j`, which therefore has to outlive all the nodes taken from it; they
  // stay within this function.
  DataNode root(&j, file, "");
  Tuning t;

  DataNode body = root["body"];
  t.body.mass = body.Float("mass", t.body.mass, 0.01f, 1000);
  t.body.body = body.Vector3("body", t.body.body);
  t.body.legReach = body.Float("legReach", t.body.legReach, 0.1f, 10);
  t.body.legThickness = body.Float("legThickness", t.body.legThickness, 0.01f, 2);
  t.body.foot = body.Vector3("foot", t.body.foot);
  t.body.friction = body.Float("friction", t.body.friction, 0, 5);
  t.body.linearDamping = body.Float("linearDamping", t.body.linearDamping, 0, 1);
  t.body.angularDamping = body.Float("angularDamping", t.body.angularDamping, 0, 1);

  t.player = ReadRacer(root["player"], t.player);
  DataNode bots = root["bots"];
  if (bots.size() != 3) bots.Fail("expected three bots");
  // A bot that gives just "force" keeps the player's other values, including those the file
  // changed.
  for (const DataNode& b : bots.Items()) t.bots.push_back(ReadRacer(b, t.player));

  // The order matters: the player's mark comes first, then one for each bot. The count is tied to
  // the three bots required above, so the two checks must change together.
  DataNode marks = root["startMarks"];
  if (marks.size() != 4) marks.Fail("expected four start marks (player, then three bots)");
  for (const DataNode& m : marks.Items()) t.startMarks.push_back(m.Vector3());

  DataNode gauge = root["gauge"];
  t.gaugeSpeed = gauge.Float("speed", t.gaugeSpeed, 1, 1000);
  t.gaugeMaxAngle = gauge.Float("maxAngle", t.gaugeMaxAngle, 63, 360);

  DataNode cam = root["camera"];
  t.cameraOffset = cam.Vector3("offset", t.cameraOffset);
  t.cameraFollowSpeed = cam.Float("followSpeed", t.cameraFollowSpeed, 0, 100);
  t.cameraLookSpeed = cam.Float("lookSpeed", t.cameraLookSpeed, 0, 100);

  DataNode stairs = root["stairs"];
  // At least one step, since BuildStairs divides by this count for its colours.
  t.stairCount = stairs.Int("count", t.stairCount, 1, 200);
  t.stairFirst = stairs.Float("first", t.stairFirst, 0.1f, 50);
  t.stairStep = stairs.Float("step", t.stairStep, 0, 10);
  t.stairDepth = stairs.Float("depth", t.stairDepth, 0.5f, 20);
  t.stairOffset = stairs.Float("offset", t.stairOffset, 0, 200);
  t.trackWidth = root.Float("trackWidth", t.trackWidth, 2, 100);

  DataNode levels = root["levels"];
  if (levels.size() == 0) levels.Fail("needs at least one level");
  for (const DataNode& l : levels.Items()) t.levels.push_back(l.AssetPath());
  for (const DataNode& l : root["alternativeLevels"].Items())
    t.alternativeLevels.push_back(l.AssetPath());
  // Checked after the loop, so a list without entries fails here, on the node that names the key.
  if (t.alternativeLevels.empty())
    root["alternativeLevels"].Fail("needs one level: it replaces the first when the flag is on");
  return t;
}

}  // namespace stilts
