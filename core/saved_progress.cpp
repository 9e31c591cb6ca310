/*
 * Reads the player's progress from a SettingsStore and applies the few changes made to it. Whole
 * numbers with a range in kSavedRanges are clamped as they are read, so an edited store gives no
 * impossible level or upgrade. The level getters build on one another: the shown number comes from
 * the displayed level, which falls back to the reached level.
 */
#include "core/saved_progress.h"

#include <algorithm>

#include "platform/engine.h"

namespace stilts {

std::string keys::SkinOwned(int skinId) {
  return "Skin_" + std::to_string(skinId);
}

SettingsStore& Prefs(World& world) {
  SettingsStore* s = world.Service<SettingsStore>();
  if (!s) throw std::logic_error("no SettingsStore in this world: the app or test sets one up");
  return *s;
}

namespace {
// The stored value of a ranged key, clamped, or `fallback` when none is stored.
int32_t Ranged(const SettingsStore& s, std::string_view key, int32_t fallback) {
  for (const SavedRange& r : kSavedRanges)
    if (r.key == key) return std::clamp(s.GetInt(key, fallback), r.min, r.max);
  // A key without a range in the table comes back as stored.
  return s.GetInt(key, fallback);
}
}  // namespace

namespace progress {

int ClampStoredValues(SettingsStore& s) {
  int changed = 0;
  for (const SavedRange& r : kSavedRanges) {
    // An absent key stays absent, so "DisplayedLevel" goes on following "ReachedLevel".
    if (!s.HasKey(r.key)) continue;
    // Both probes differ only when the key holds a string: that is not ours to rewrite.
    int32_t a = s.GetInt(r.key, 0), b = s.GetInt(r.key, 1);
    if (a != b) continue;
    int32_t fixed = std::clamp(a, r.min, r.max);
    if (fixed == a) continue;
    s.SetInt(r.key, fixed);
    ++changed;
  }
  return changed;
}

int ReachedLevel(const SettingsStore& s) {
  return Ranged(s, keys::ReachedLevel, 0);
}

int DisplayedLevel(const SettingsStore& s) {
  return Ranged(s, keys::DisplayedLevel, ReachedLevel(s));
}

int ShownLevelNumber(const SettingsStore& s) {
  return DisplayedLevel(s) + 1;
}

std::string PlayerName(const SettingsStore& s) {
  std::string name = s.GetString(keys::PlayerName, defaults::PlayerName);
  if (name.size() <= defaults::PlayerNameLimit) return name;
  // name[cut] is the first byte dropped; while it continues a character, the cut moves back to
  // that character's lead byte. After 15 ASCII letters a two-byte letter goes whole: 16 becomes
  // 15.
  size_t cut = defaults::PlayerNameLimit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name;
}

std::string LevelName(const SettingsStore& s) {
  return "Level(" + std::to_string(static_cast<int64_t>(ReachedLevel(s)) + 1) + ")";
}

void AdvanceDisplayedLevel(SettingsStore& s) {
  s.SetInt(keys::DisplayedLevel, DisplayedLevel(s) + 1);
}

void RaiseReachedLevel(SettingsStore& s, int levelCount) {
  int reached = ReachedLevel(s);
  if (reached < levelCount) s.SetInt(keys::ReachedLevel, reached + 1);
}

bool BoundReachedLevel(SettingsStore& s, int levelCount) {
  if (ReachedLevel(s) <= levelCount) return false;
  StoreTransaction tx(s);
  // A missing "DisplayedLevel" reads as "ReachedLevel": written first, the HUD keeps its number.
  s.SetInt(keys::DisplayedLevel, DisplayedLevel(s));
  // With 10 levels, 15 reached and nothing displayed yet, the store ends with 15 displayed and 10
  // reached.
  s.SetInt(keys::ReachedLevel, levelCount);
  tx.Commit();
  return true;
}

int SpeedLevel(const SettingsStore& s) {
  // 140 gives level 1 and 205 gives 14; the integer division drops a partial step, so 144 is still
  // level 1.
  return (Ranged(s, keys::MaxSpedd, defaults::MaxSpeed) - 140) / 5 + 1;
}

int ScalingLevel(const SettingsStore& s) {
  return Ranged(s, keys::ScaleUpSpeed, 0) + 1;
}

float GrowthStep(int scaleUpSpeed) {
  // Clamped here because the caller's value may not come from Ranged: 0 gives 0.05, 6 and above
  // give 0.11.
  return (static_cast<float>(std::clamp(scaleUpSpeed, 0, 6)) + 5) * 0.01f;
}

}  // namespace progress
}  // namespace stilts
