#include "core/saved_progress.h"

#include "platform/engine.h"

namespace stilts {

std::string keys::SkinOwned(int skinId) {
  return "Skin_" + std::to_string(skinId);
}

SettingsStore& Prefs() {
  return Prefs(World::Current());
}

SettingsStore& Prefs(World& world) {
  SettingsStore* s = world.Service<SettingsStore>();
  if (!s) throw std::logic_error("no SettingsStore in this world: the app or test sets one up");
  return *s;
}

namespace progress {

int ReachedLevel(const SettingsStore& s) {
  return s.GetInt(keys::ReachedLevel, 0);
}

int DisplayedLevel(const SettingsStore& s) {
  return s.GetInt(keys::DisplayedLevel, ReachedLevel(s));
}

int ShownLevelNumber(const SettingsStore& s) {
  return DisplayedLevel(s) + 1;
}

std::string LevelName(const SettingsStore& s) {
  return "Level(" + std::to_string(static_cast<int64_t>(ReachedLevel(s)) + 1) + ")";
}

void AdvanceDisplayedLevel(SettingsStore& s) {
  s.SetInt(keys::DisplayedLevel, DisplayedLevel(s) + 1);
}

int SpeedLevel(const SettingsStore& s) {
  return (s.GetInt(keys::MaxSpedd, defaults::MaxSpeed) - 140) / 5 + 1;
}

int ScalingLevel(const SettingsStore& s) {
  return s.GetInt(keys::ScaleUpSpeed, 0) + 1;
}

float GrowthStep(int scaleUpSpeed) {
  return (scaleUpSpeed + 5) * 0.01f;
}

}  // namespace progress
}  // namespace stilts
